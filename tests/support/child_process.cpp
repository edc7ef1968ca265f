#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

int decodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    // Everything the child needs is built before fork, so the child only
    // calls async-signal-safe functions.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string key = entry.substr(0, entry.find('='));
        if (!options.environment.count(key) && !options.unset.count(key))
            envStrings.push_back(entry);
    }
    for (const auto& [key, value] : options.environment)
        envStrings.push_back(key + "=" + value);
    std::vector<char*> envp, args;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy)
        args.push_back(s.data());
    args.push_back(nullptr);

    int out = open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        throw std::runtime_error("cannot open " + options.outputPath);
    int err = options.errorPath.empty()
        ? out
        : open(options.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0) {
        close(out);
        throw std::runtime_error("cannot open " + options.errorPath);
    }
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        setpgid(0, 0);
        // Signals as a program started from a terminal gets them, whatever
        // the runner ignores or blocks (a shell's background job ignores
        // SIGINT).
        for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE})
            std::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int fd : options.keepFds)
            fcntl(fd, F_SETFD, 0);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    setpgid(pid_, pid_);
    close(out);
    if (err != out)
        close(err);
    close(in);
}

ChildProcess::~ChildProcess()
{
    // Only a child still running is ended with its group: what a finished
    // command left behind on purpose (Wine's own services) belongs to the
    // session that started it, which ends it.
    if (running())
        killGroup();
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = decodeStatus(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

bool ChildProcess::running()
{
    return !waitFor(std::chrono::milliseconds(0));
}

void ChildProcess::killGroup()
{
    if (pid_ <= 0)
        return;
    // Asked first, so that a server can remove its lock and socket files;
    // killed if it has not gone within a second.
    if (!status_) {
        kill(-pid_, SIGTERM);
        waitFor(std::chrono::seconds(1));
    }
    kill(-pid_, SIGKILL);
    if (!status_) {
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_)
            status_ = decodeStatus(status);
    }
}

RunResult runCommand(const std::vector<std::string>& argv, const ProcessOptions& options,
    std::chrono::milliseconds timeout, const std::string& scratchPath)
{
    ProcessOptions withOutput = options;
    withOutput.outputPath = scratchPath;
    RunResult result;
    {
        ChildProcess child(argv, withOutput);
        result.exitCode = child.waitFor(timeout);
    }
    result.output = readFile(scratchPath);
    return result;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
