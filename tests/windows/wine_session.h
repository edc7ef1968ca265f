// A private X server and Wine prefix for the tests that run Windows builds:
// Xvfb on a free display, a fresh 32-bit prefix with a persistent
// wineserver, all of it ended and removed when the session goes away.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "xvfb_server.h"

class WineSession {
public:
    WineSession();
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    const std::string& display() const { return display_; }
    const std::string& directory() const { return directory_; }

    // Starts a Windows program; its output goes to a log in the session.
    std::unique_ptr<ChildProcess> start(
        const std::vector<std::string>& arguments, const std::string& logName);
    RunResult run(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout);

private:
    ProcessOptions options(const std::string& logName) const;

    std::string directory_;
    std::string display_;
    std::unique_ptr<XvfbServer> xvfb_;
    int runs_ = 0;
};
