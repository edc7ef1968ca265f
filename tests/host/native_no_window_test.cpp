// The native program where no window can be opened: one line on stderr that
// names the display and why, and exit 1 at once; never a run on SDL's
// offscreen driver, where nobody could see it and it would never end.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "child_process.h"
#include "scratch_folder.h"
#include "xvfb_server.h"

namespace {

using namespace std::chrono_literals;
using Environment = std::map<std::string, std::string>;

// Far above what a run of the other goes to (the line appears in
// milliseconds), and far below forever, which is what the fault costs.
const auto EXIT_TIMEOUT = 20s;
// The program's own debug line for the window it did not get.
const std::string DEBUG_LINE = "Quorvell: CreateWindowExA failed";

// A display number with no X server: neither its socket nor its lock file
// exists. Above the numbers that the tests' own servers are given.
std::string unusedDisplay()
{
    for (int n = 5000;; ++n) {
        std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number)
            && !std::filesystem::exists("/tmp/.X" + number + "-lock"))
            return ":" + number;
    }
}

// What each row's program is given: a scratch folder, and the display of a
// server that refuses clients without its cookie, when the row asks for one.
struct Setting {
    std::string directory;
    std::string refusingDisplay;
};

struct NoWindow {
    const char* name;
    bool needsRefusingServer;
    // Set for the program; the runner's DISPLAY, WAYLAND_DISPLAY and
    // SDL_VIDEODRIVER are never passed on.
    std::function<Environment(const Setting&)> environment;
    // What the one line must name.
    std::function<std::vector<std::string>(const Setting&, const Environment&)> named;
};

void PrintTo(const NoWindow& row, std::ostream* out)
{
    *out << row.name;
}

class NativeWithoutWindow : public ::testing::TestWithParam<NoWindow> { };

TEST_P(NativeWithoutWindow, SaysInOneLineWhichDisplayAndWhyAndExitsWithOne)
{
    const NoWindow& row = GetParam();
    ScratchFolder folder("no-window");
    Setting setting{folder.path(), ""};
    std::unique_ptr<XvfbServer> server;
    if (row.needsRefusingServer) {
        writeCookieFile(setting.directory + "/cookie");
        server = std::make_unique<XvfbServer>(setting.directory + "/xvfb.log",
            std::vector<std::string>{"-auth", setting.directory + "/cookie"});
        setting.refusingDisplay = server->display();
    }

    ProcessOptions options;
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.environment = row.environment(setting);
    // Under the sanitizers (elsewhere it is not read).
    options.environment["LSAN_OPTIONS"]
        = std::string("suppressions=") + SDL_VIDEO_SUPPRESSIONS + ":print_suppressions=0";
    options.outputPath = setting.directory + "/stdout";
    options.errorPath = setting.directory + "/stderr";
    ChildProcess program({QUORVELL_NATIVE}, options);
    auto code = program.waitFor(EXIT_TIMEOUT);
    ASSERT_TRUE(code) << "still running after " << EXIT_TIMEOUT.count() << " s; stderr:\n"
                      << readFile(options.errorPath);
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(readFile(options.outputPath), "");

    std::vector<std::string> said;
    for (const std::string& line : linesOf(readFile(options.errorPath)))
        if (line != DEBUG_LINE)
            said.push_back(line);
    ASSERT_EQ(said.size(), 1u) << readFile(options.errorPath);
    const std::string& line = said[0];
    EXPECT_EQ(line.rfind("quorvell: ", 0), 0u) << line;
    for (const std::string& words : row.named(setting, options.environment))
        EXPECT_TRUE(line.find(words) != std::string::npos) << "no \"" << words << "\" in " << line;
}

std::string quoted(const std::string& name)
{
    return "'" + name + "'";
}

INSTANTIATE_TEST_SUITE_P(EachWayToHaveNoDisplay, NativeWithoutWindow,
    ::testing::Values(NoWindow{"NoDisplaySet", false, [](const Setting&) { return Environment{}; },
                          [](const Setting&, const Environment&) {
                              return std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY"};
                          }},
        NoWindow{"NoXServerAtTheDisplay", false,
            [](const Setting&) {
                return Environment{{"DISPLAY", unusedDisplay()}};
            },
            [](const Setting&, const Environment& e) {
                return std::vector<std::string>{quoted(e.at("DISPLAY")), "no X server"};
            }},
        // Its authority file has no entry for the server's cookie.
        NoWindow{"XServerRefusesTheConnection", true,
            [](const Setting& s) {
                return Environment{
                    {"DISPLAY", s.refusingDisplay}, {"XAUTHORITY", s.directory + "/no-cookie"}};
            },
            [](const Setting& s, const Environment&) {
                // The server's own reason, as it gave it.
                return std::vector<std::string>{
                    quoted(s.refusingDisplay), "refused", "Authorization required"};
            }},
        NoWindow{"NoWaylandCompositor", false,
            [](const Setting& s) {
                return Environment{
                    {"WAYLAND_DISPLAY", "quorvell-nobody"}, {"XDG_RUNTIME_DIR", s.directory}};
            },
            [](const Setting&, const Environment&) {
                return std::vector<std::string>{quoted("quorvell-nobody"), "Wayland"};
            }},
        NoWindow{"NeitherDisplayAnswers", false,
            [](const Setting& s) {
                return Environment{{"DISPLAY", unusedDisplay()},
                    {"WAYLAND_DISPLAY", "quorvell-nobody"}, {"XDG_RUNTIME_DIR", s.directory}};
            },
            [](const Setting&, const Environment& e) {
                return std::vector<std::string>{
                    quoted(e.at("DISPLAY")), "no X server", quoted("quorvell-nobody")};
            }},
        // The user's choice is SDL's to make, and SDL's reason is given.
        NoWindow{"VideoDriverTheUserAskedForDoesNotStart", false,
            [](const Setting&) {
                return Environment{{"SDL_VIDEODRIVER", "quorvell-nosuch"}};
            },
            [](const Setting&, const Environment&) {
                return std::vector<std::string>{"SDL_VIDEODRIVER", quoted("quorvell-nosuch")};
            }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Address space too short for the window: where the window is what fails,
// the line says that memory ran out, not what SDL tried after it. Limits are
// tried upwards from one the loader cannot even start in, by 1 MB while the
// loader fails and by 64 KB from the last such limit on (some outcomes last
// less than 200 KB), until the program gets past its window (to the device,
// or running).
TEST(NativeOutOfMemory, TheLineSaysMemoryRanOutWhereTheWindowFails)
{
    ScratchFolder folder("out-of-memory");
    XvfbServer server(folder.path() + "/xvfb.log");
    ProcessOptions options;
    options.unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.environment = {{"DISPLAY", server.display()}};
    options.outputPath = folder.path() + "/stdout";
    options.errorPath = folder.path() + "/stderr";
    unsigned windowFailures = 0;
    bool pastTheWindow = false;
    int step = 1024;
    for (int limit = 16 * 1024; limit <= 64 * 1024 && !pastTheWindow; limit += step) {
        ChildProcess program(
            {"/bin/sh", "-c", "ulimit -v " + std::to_string(limit) + " && exec \"$0\"",
                QUORVELL_NATIVE},
            options);
        auto code = program.waitFor(3s);
        std::string said = readFile(options.errorPath);
        bool loaderFailed = said.find("error while loading shared libraries") != std::string::npos;
        if (step > 64 && !loaderFailed) {
            limit -= step;  // again from the last limit the loader failed at
            step = 64;
            continue;
        }
        if (!code || said.find("CreateDevice") != std::string::npos) {
            pastTheWindow = true;
            continue;
        }
        SCOPED_TRACE("ulimit -v " + std::to_string(limit));
        // Whatever ran out, a run that ends with 1 says why.
        if (*code == 1) {
            EXPECT_NE(said, "") << "it ended with 1 and said nothing";
        }
        size_t line = said.find("cannot open a window: ");
        if (line == std::string::npos)
            continue;  // the loader, or the C++ runtime, ran out first
        ++windowFailures;
        EXPECT_EQ(*code, 1);
        std::string reason = said.substr(line, said.find('\n', line) - line);
        EXPECT_NE(reason.find("ran out of memory"), std::string::npos) << reason;
    }
    EXPECT_TRUE(pastTheWindow) << "no limit up to 64 MB let the program past its window";
    EXPECT_GT(windowFailures, 0u) << "no limit made the window itself fail";
}

}  // namespace
