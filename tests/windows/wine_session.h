// A private X server and Wine prefix for the tests that run Windows builds:
// Xvfb on a free display, a fresh 32-bit prefix with a persistent
// wineserver and the chosen Direct3D 9, all of it ended and removed when the
// session goes away.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "d3d9_implementation.h"
#include "scratch_folder.h"
#include "xvfb_server.h"

class WineSession {
public:
    // Throws std::runtime_error saying what failed; whatever had been started
    // by then (X server, wineserver, folder) is ended and removed first.
    // `xvfbArguments` are given to the X server (XvfbServer).
    explicit WineSession(D3D9Implementation d3d9 = d3d9UnderTest(),
        const std::vector<std::string>& xvfbArguments = {});
    ~WineSession() = default;
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    const std::string& display() const { return display_; }
    const std::string& directory() const { return directory_.path(); }
    // The prefix's C: drive, where a case can put files for a program.
    std::string driveC() const { return directory() + "/prefix/drive_c"; }
    D3D9Implementation d3d9() const { return d3d9_; }

    // Starts a Windows program; its output goes to a log in the session.
    // `environment` is added to the session's, except that WINEDLLOVERRIDES
    // is added to the session's own overrides ("d3dx9_41=" runs the program
    // without that DLL).
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
        const std::string& logName, const std::map<std::string, std::string>& environment = {});
    RunResult run(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout);

    // The text of a log in the session, or "" if there is none.
    std::string log(const std::string& logName) const;

    // Why the last run of `program` (a path to a .exe) did not draw on this
    // session's Direct3D 9, or "" when it did. On DXVK its log must name
    // DXVK and a Vulkan device; on wined3d there must be no DXVK log. Ask
    // once the program has made its device.
    std::string d3d9Problem(const std::string& program) const;

private:
    ProcessOptions options(const std::string& logName) const;
    std::string dxvkLogPath(const std::string& program) const;
    void forgetDxvkLog(const std::vector<std::string>& arguments) const;

    // Ends the prefix's wineserver, and with it every Wine process.
    struct ServerStop {
        explicit ServerStop(const WineSession* session)
            : session(session)
        {
        }
        ~ServerStop();
        ServerStop(const ServerStop&) = delete;
        ServerStop& operator=(const ServerStop&) = delete;
        const WineSession* session;
    };

    D3D9Implementation d3d9_;
    // Members in the order they are made, so that a failed constructor, like
    // the destructor, undoes them in reverse: the Wine processes first, the
    // X server next, the folder last (QUORVELL_KEEP_WINE_SESSION keeps it).
    ScratchFolder directory_;
    std::unique_ptr<XvfbServer> xvfb_;
    std::string display_;
    std::optional<ServerStop> serverStop_;
    int runs_ = 0;
};

// A session for a test program's global set-up, which must not throw: null,
// with `failure` saying why, when the session cannot start. Its Direct3D 9
// is d3d9UnderTest()'s.
std::unique_ptr<WineSession> startWineSession(std::string& failure);
