// A private X server on a display nobody else uses, ended with the object.
#pragma once

#include <memory>
#include <string>

#include "child_process.h"

class XvfbServer {
public:
    // `logPath` receives the server's output.
    explicit XvfbServer(const std::string& logPath);

    const std::string& display() const { return display_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string display_;
};
