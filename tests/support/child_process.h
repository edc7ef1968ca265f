// A child process in its own process group, with its output sent to a file
// (never to the test runner's pipes) and, if it is still running, the whole
// group ended when the object goes away.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct ProcessOptions {
    std::map<std::string, std::string> environment;  // added to the runner's
    std::set<std::string> unset;  // the runner's variables the child does not get
    std::string outputPath = "/dev/null";  // stdout, and stderr unless errorPath is set
    std::string errorPath;
    std::vector<int> keepFds;  // inherited besides 0, 1, 2
};

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code, or 128 + signal; empty if still running at the deadline.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);
    bool running();
    void killGroup();  // SIGTERM, then SIGKILL a second later
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct RunResult {
    std::optional<int> exitCode;  // empty on time-out
    std::string output;  // stdout and stderr together
};

// Runs a command to completion (or the deadline, when it is killed).
RunResult runCommand(const std::vector<std::string>& argv, const ProcessOptions& options,
    std::chrono::milliseconds timeout, const std::string& scratchPath);

std::string readFile(const std::string& path);
// `text` split at its newlines, without them.
std::vector<std::string> linesOf(const std::string& text);
