// The native program ended from outside: its display lost, its window
// destroyed or re-managed by another client, a signal. SDL on a private X
// server, with a window manager where a case asks for one.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>

#include "child_process.h"
#include "image.h"
#include "scratch_folder.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace {

using namespace std::chrono_literals;

// The native program on a private X server of its own, with a window
// manager (openbox) first where a case asks for one.
struct NativeProgram {
    // `presentation`: how the window shows a frame, its own pixels
    // ("surface") or the GL texture it falls back to ("texture").
    void start(const char* presentation, bool windowManager = false)
    {
        folder = std::make_unique<ScratchFolder>("native");
        directory = folder->path();
        server = std::make_unique<XvfbServer>(directory + "/xvfb.log");
        display = std::make_unique<XDisplay>(server->display());
        if (windowManager) {
            ProcessOptions options;
            // Its settings and cache stay in the scratch folder.
            options.environment = {{"DISPLAY", server->display()}, {"HOME", directory},
                {"XDG_CONFIG_HOME", directory + "/config"},
                {"XDG_CACHE_HOME", directory + "/cache"}};
            options.outputPath = directory + "/openbox.log";
            manager = std::make_unique<ChildProcess>(
                std::vector<std::string>{"openbox", "--sm-disable"}, options);
            ASSERT_TRUE(display->waitForWindowManager(20s)) << readFile(directory + "/openbox.log");
        }
        ProcessOptions options;
        // Under the sanitizers, SDL unloads the X11 and GL libraries at quit,
        // after which what they keep can no longer be told from a leak of
        // ours; the headless tests check the rest of the program for leaks.
        options.environment = {{"DISPLAY", server->display()}, {"ASAN_OPTIONS", "detect_leaks=0"},
            {"QUORVELL_SDL_PRESENT", presentation}};
        options.outputPath = directory + "/quorvell.log";
        program
            = std::make_unique<ChildProcess>(std::vector<std::string>{QUORVELL_NATIVE}, options);
        auto found = display->waitForWindow("D3D9 Quorvell", 30s);
        if (!found) {
            std::string shown;
            for (const std::string& name : display->mappedWindowNames())
                shown += " '" + name + "'";
            FAIL() << "no window 'D3D9 Quorvell'; mapped instead:" << shown << "\nthe program:\n"
                   << readFile(directory + "/quorvell.log") << "the window manager:\n"
                   << (windowManager ? readFile(directory + "/openbox.log") : "none");
        }
        window = *found;
    }

    void stop()
    {
        program.reset();
        manager.reset();
        display.reset();
        server.reset();
        folder.reset();
    }

    std::string output() const { return readFile(directory + "/quorvell.log"); }

    // xdotool on the program's display, with `window` for "%w".
    void xdotool(std::vector<std::string> arguments)
    {
        for (std::string& argument : arguments)
            if (argument == "%w")
                argument = std::to_string(window);
        arguments.insert(arguments.begin(), "xdotool");
        ProcessOptions options;
        options.environment = {{"DISPLAY", server->display()}};
        RunResult run = runCommand(arguments, options, 20s, directory + "/xdotool.log");
        ASSERT_TRUE(run.exitCode) << "xdotool did not finish";
    }

    std::unique_ptr<ScratchFolder> folder;
    std::string directory;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ChildProcess> manager;
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<ChildProcess> program;
    Window window = 0;
};

// What ends the program from outside it, and what it must then say and
// end with: within a bound (the faults these guard against never end it, or
// end it with Xlib's abort), and with nothing of it left running.
struct OutsideEnd {
    const char* name;
    bool windowManager;
    bool eachPresentation;  // or on the window's own pixels alone
    std::function<void(NativeProgram&)> act;
    int exitCode;
    // The program's whole output: a line for each, starting with it.
    std::function<std::vector<std::string>(const std::string& display)> says;
};

const auto EXIT_TIMEOUT = 10s;
const std::string MISSING_WINDOW_LINE
    = "X error about a window that no longer exists, ignored: BadWindow";

std::vector<std::string> nothing(const std::string&)
{
    return {};
}

std::vector<std::string> lostTheDisplay(const std::string& display)
{
    return {"quorvell: lost the display '" + display + "'"};
}

void sendSignal(NativeProgram& run, int signal);

// Hidden and shown again from outside while a window manager runs: each
// time the manager takes the window back into a new frame, and SDL may ask
// about the frame just gone. Until that error has come (a few hundred
// cycles at most here, 10 ms each), then closed.
void hideAndShowUntilTheFrameIsGone(NativeProgram& run);

const std::vector<OutsideEnd> OUTSIDE_ENDS = {
    {"TheServerIsKilled", false, true,
        [](NativeProgram& run) {
            run.display.reset();  // the test's own connection first
            run.server.reset();
        },
        1, lostTheDisplay},
    {"ItsConnectionIsKilled", false, true,
        [](NativeProgram& run) {
            run.xdotool({"windowkill", "%w"});
        },
        1, lostTheDisplay},
    {"ItsWindowIsDestroyed", false, true,
        [](NativeProgram& run) {
            run.xdotool({"windowclose", "%w"});
        },
        0, nothing},
    {"ItsWindowIsDestroyedUnderAWindowManager", true, true,
        [](NativeProgram& run) {
            run.xdotool({"windowclose", "%w"});
        },
        0, nothing},
    {"AWindowManagersFrameGoesUnderIt", true, true, hideAndShowUntilTheFrameIsGone, 0,
        [](const std::string&) { return std::vector<std::string>{MISSING_WINDOW_LINE}; }},
    // An X error about no window: its drawing's graphics context freed.
    {"AnXErrorAboutNoWindow", false, true,
        [](NativeProgram& run) { run.display->freeGraphicsContextsAfter(run.window); }, 1,
        [](const std::string&) {
            return std::vector<std::string>{"quorvell: an X error ends the program: BadGC"};
        }},
    // Ctrl+C, kill and a closed terminal end it at once, as the shell reports them.
    {"SIGINT", false, false, [](NativeProgram& run) { sendSignal(run, SIGINT); }, 130, nothing},
    {"SIGTERM", false, false, [](NativeProgram& run) { sendSignal(run, SIGTERM); }, 143, nothing},
    {"SIGHUP", false, false, [](NativeProgram& run) { sendSignal(run, SIGHUP); }, 129, nothing},
};

void sendSignal(NativeProgram& run, int signal)
{
    kill(run.program->pid(), signal);
}

void hideAndShowUntilTheFrameIsGone(NativeProgram& run)
{
    std::vector<std::string> cycles;
    for (int i = 0; i < 50; ++i)
        // The manager needs a moment for each, or nothing races.
        cycles.insert(cycles.end(),
            {"windowunmap", "%w", "sleep", "0.005", "windowmap", "%w", "sleep", "0.005"});
    for (int round = 0; round < 40; ++round) {
        if (run.output().find(MISSING_WINDOW_LINE) != std::string::npos || !run.program->running())
            break;
        run.xdotool(cycles);
    }
    ASSERT_TRUE(run.program->running()) << run.output();
    ASSERT_NE(run.output().find(MISSING_WINDOW_LINE), std::string::npos)
        << "2,000 cycles (20 s) and the frame's error never came";
    run.display->sendDeleteRequest(run.window);
}

struct EndCase {
    const OutsideEnd* end;
    const char* presentation;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.end->name << " (" << c.presentation << ")";
}

class NativeWindowEnds : public NativeProgram, public ::testing::TestWithParam<EndCase> {
protected:
    void SetUp() override { start(GetParam().presentation, GetParam().end->windowManager); }
    void TearDown() override { stop(); }
};

TEST_P(NativeWindowEnds, InBoundedTimeWithItsCodeItsLineAndNothingLeft)
{
    const OutsideEnd& end = *GetParam().end;
    std::string displayName = server->display();
    // Running its loop, as a user would find it.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(program->running()) << output();
    end.act(*this);
    if (HasFatalFailure())
        return;
    auto code = program->waitFor(EXIT_TIMEOUT);
    ASSERT_TRUE(code) << "still running " << EXIT_TIMEOUT.count() << " s later:\n" << output();
    EXPECT_EQ(*code, end.exitCode) << output();
    errno = 0;
    EXPECT_TRUE(kill(-program->pid(), 0) == -1 && errno == ESRCH)
        << "something of its process group is left running";

    std::vector<std::string> said = linesOf(output()), expected = end.says(displayName);
    ASSERT_EQ(said.size(), expected.size()) << output();
    for (size_t i = 0; i < said.size(); ++i)
        EXPECT_EQ(said[i].rfind(expected[i], 0), 0u)
            << "expected \"" << expected[i] << "...\", got \"" << said[i] << "\"";
}

std::vector<EndCase> endCases()
{
    std::vector<EndCase> cases;
    for (const OutsideEnd& end : OUTSIDE_ENDS) {
        cases.push_back({&end, "surface"});
        if (end.eachPresentation)
            cases.push_back({&end, "texture"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, NativeWindowEnds, ::testing::ValuesIn(endCases()), [](const auto& info) {
        return std::string(info.param.end->name) + "_" + info.param.presentation;
    });

}  // namespace
