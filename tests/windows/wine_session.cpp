#include "wine_session.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

const std::chrono::minutes BOOT_TIMEOUT(5);  // a fresh prefix on a slow machine

}  // namespace

WineSession::WineSession()
{
    char pattern[] = "/tmp/quorvell-wine-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a session directory");
    directory_ = pattern;

    xvfb_ = std::make_unique<XvfbServer>(directory_ + "/xvfb.log");
    display_ = xvfb_->display();

    std::filesystem::create_directories(directory_ + "/prefix");
    // Persistent, so that the server does not linger after every program
    // holding the runner's pipes; the prefix is made by the first wineboot.
    runCommand({"wineserver", "-p"}, options(""), std::chrono::seconds(30),
        directory_ + "/wineserver.log");
    RunResult boot = runCommand(
        {"wine", "wineboot", "--init"}, options(""), BOOT_TIMEOUT, directory_ + "/wineboot.log");
    if (boot.exitCode != 0)
        throw std::runtime_error("wineboot failed: " + boot.output);
}

WineSession::~WineSession()
{
    runCommand({"wineserver", "-k"}, options(""), std::chrono::seconds(30),
        directory_ + "/wineserver-kill.log");
    runCommand({"wineserver", "-w"}, options(""), std::chrono::seconds(30),
        directory_ + "/wineserver-wait.log");
    xvfb_.reset();
    if (!std::getenv("QUORVELL_KEEP_WINE_SESSION")) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

ProcessOptions WineSession::options(const std::string& logName) const
{
    ProcessOptions o;
    o.environment = {
        {"DISPLAY", display_},
        {"WINEPREFIX", directory_ + "/prefix"},
        {"WINEARCH", "win32"},
        {"WINEDEBUG", "-all"},
        // No Mono or Gecko installers, no desktop menu entries.
        {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
    };
    if (!logName.empty())
        o.outputPath = directory_ + "/" + logName;
    return o;
}

std::unique_ptr<ChildProcess> WineSession::start(
    const std::vector<std::string>& arguments, const std::string& logName)
{
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(argv, options(logName));
}

RunResult WineSession::run(
    const std::vector<std::string>& arguments, std::chrono::milliseconds timeout)
{
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(
        argv, options(""), timeout, directory_ + "/run-" + std::to_string(++runs_) + ".log");
}
