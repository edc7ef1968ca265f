#include "wine_session.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

// A fresh prefix takes seconds; minutes on a slow machine.
const std::chrono::minutes BOOT_TIMEOUT(3);
const std::chrono::seconds SERVER_TIMEOUT(30);

}  // namespace

WineSession::ServerStop::~ServerStop()
{
    // -k ends every process of the prefix and the server; -w waits for it.
    runCommand({"wineserver", "-k"}, session->options(""), SERVER_TIMEOUT,
        session->directory() + "/wineserver-kill.log");
    runCommand({"wineserver", "-w"}, session->options(""), SERVER_TIMEOUT,
        session->directory() + "/wineserver-wait.log");
}

WineSession::WineSession(D3D9Implementation d3d9, const std::vector<std::string>& xvfbArguments)
    : d3d9_(d3d9)
    , directory_("wine")
{
    if (std::getenv("QUORVELL_KEEP_WINE_SESSION"))
        directory_.keep();
    if (d3d9_ == D3D9Implementation::dxvk && !std::filesystem::is_regular_file(QUORVELL_DXVK_DLL))
        throw std::runtime_error(std::string("DXVK's d3d9.dll is not at ") + QUORVELL_DXVK_DLL
            + ": scripts/fetch-dxvk.sh fetches it (CTest runs it as dxvk_fetch)");
    xvfb_ = std::make_unique<XvfbServer>(directory() + "/xvfb.log", xvfbArguments);
    display_ = xvfb_->display();

    std::filesystem::create_directories(directory() + "/prefix");
    std::filesystem::create_directories(directory() + "/tmp");
    // Persistent, so that the server does not linger after every program
    // holding the runner's pipes; the prefix is made by the first wineboot.
    serverStop_.emplace(this);
    runCommand({"wineserver", "-p"}, options(""), SERVER_TIMEOUT, directory() + "/wineserver.log");
    RunResult boot = runCommand(
        {"wine", "wineboot", "--init"}, options(""), BOOT_TIMEOUT, directory() + "/wineboot.log");
    if (!boot.exitCode)
        throw std::runtime_error("wineboot still running after "
            + std::to_string(BOOT_TIMEOUT.count()) + " min: " + boot.output);
    if (*boot.exitCode != 0)
        throw std::runtime_error(
            "wineboot failed with " + std::to_string(*boot.exitCode) + ": " + boot.output);
    if (d3d9_ == D3D9Implementation::dxvk)
        std::filesystem::copy_file(QUORVELL_DXVK_DLL,
            directory() + "/prefix/drive_c/windows/system32/d3d9.dll",
            std::filesystem::copy_options::overwrite_existing);
}

ProcessOptions WineSession::options(const std::string& logName) const
{
    ProcessOptions o;
    o.environment = {
        {"DISPLAY", display_},
        {"WINEPREFIX", directory() + "/prefix"},
        {"WINEARCH", "win32"},
        {"WINEDEBUG", "-all"},
        // The server's socket folder, which it never removes, goes with ours.
        {"TMPDIR", directory() + "/tmp"},
        // No Mono or Gecko installers, no desktop menu entries; the d3d9
        // asked for (without "n" Wine would quietly load its builtin one).
        {"WINEDLLOVERRIDES",
            std::string("mscoree,mshtml=;winemenubuilder.exe=d;d3d9=")
                + (d3d9_ == D3D9Implementation::dxvk ? "n" : "b")},
        {"DXVK_LOG_LEVEL", "info"},
        {"DXVK_LOG_PATH", directory()},
    };
    if (!logName.empty())
        o.outputPath = directory() + "/" + logName;
    return o;
}

std::unique_ptr<ChildProcess> WineSession::start(const std::vector<std::string>& arguments,
    const std::string& logName, const std::map<std::string, std::string>& environment)
{
    forgetDxvkLog(arguments);
    ProcessOptions o = options(logName);
    for (const auto& [key, value] : environment) {
        if (key == "WINEDLLOVERRIDES")
            o.environment[key] += ";" + value;
        else
            o.environment[key] = value;
    }
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(argv, o);
}

RunResult WineSession::run(
    const std::vector<std::string>& arguments, std::chrono::milliseconds timeout)
{
    forgetDxvkLog(arguments);
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(
        argv, options(""), timeout, directory() + "/run-" + std::to_string(++runs_) + ".log");
}

std::string WineSession::log(const std::string& logName) const
{
    return readFile(directory() + "/" + logName);
}

std::unique_ptr<WineSession> startWineSession(std::string& failure)
{
    try {
        return std::make_unique<WineSession>();
    } catch (const std::exception& e) {
        failure = e.what();
        return nullptr;
    }
}

// DXVK names its log after the program: quorvell.exe writes quorvell_d3d9.log.
// The program may be named by a Unix or a Windows path.
std::string WineSession::dxvkLogPath(const std::string& program) const
{
    std::string name = program.substr(program.find_last_of("/\\") + 1);
    return directory() + "/" + name.substr(0, name.rfind('.')) + "_d3d9.log";
}

// A log left by an earlier run must not vouch for the next one.
void WineSession::forgetDxvkLog(const std::vector<std::string>& arguments) const
{
    if (!arguments.empty())
        std::filesystem::remove(dxvkLogPath(arguments.front()));
}

std::string WineSession::d3d9Problem(const std::string& program) const
{
    std::string log = readFile(dxvkLogPath(program));  // "" when there is none
    if (d3d9_ == D3D9Implementation::wined3d)
        return log.empty() ? "" : "DXVK drew, not Wine's own d3d9";
    // The version of the package scripts/fetch-dxvk.sh fetched, which its
    // log must name.
    std::string version = readFile(QUORVELL_DXVK_VERSION_FILE);
    while (!version.empty() && std::isspace((unsigned char)version.back()))
        version.pop_back();
    if (version.empty())
        return "no DXVK version in " QUORVELL_DXVK_VERSION_FILE
               " (scripts/fetch-dxvk.sh fetched none)";
    return dxvkLogProblem(log, version);
}
