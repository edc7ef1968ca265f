// The cross-built program under Wine: its window, its picture, and how it
// closes, on the Direct3D 9 that QUORVELL_D3D9 names (CTest runs this once
// on each). One Xvfb and one prefix serve every case, since a fresh prefix
// costs tens of seconds. Each case waits only for what it checks, so a fault
// in the picture leaves the verdicts on the window and the close standing.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "image.h"
#include "scene_checks.h"
#include "wine_session.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const WINDOW_TITLE = "D3D9 Quorvell";
// Each bound is what a failure costs, not how long a working program takes:
// here the window is up in under a second and the first frame in two.
const auto WINDOW_TIMEOUT = 30s;
const auto OTHER_WINDOW_GRACE = 3s;  // some window is up, and it is not ours
const auto DRAWING_TIMEOUT = 20s;  // the first Direct3D device of a prefix is the slow one
const auto PICTURE_TIMEOUT = 20s;  // the same start, then a turn of 126 frames
const auto EXIT_TIMEOUT = 20s;  // a close can arrive while Direct3D still starts
const auto PROBE_TIMEOUT = 30s;

std::unique_ptr<WineSession> session;
std::string sessionFailure;

class WineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { session = startWineSession(sessionFailure); }
    void TearDown() override { session.reset(); }
};

const ::testing::Environment* const environment
    = ::testing::AddGlobalTestEnvironment(new WineEnvironment);

std::string joined(const std::vector<std::string>& names)
{
    std::ostringstream text;
    for (const std::string& name : names)
        text << (&name == &names.front() ? "" : ", ") << '"' << name << '"';
    return names.empty() ? "none" : text.str();
}

long seconds(Clock::duration d)
{
    return long(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

// One run of quorvell.exe with its window found on the X server.
class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session) << "the Wine session did not start: " << sessionFailure;
        display = std::make_unique<XDisplay>(session->display());
        logName
            = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log";
        program = session->start({QUORVELL_EXE}, logName);
        ASSERT_NO_FATAL_FAILURE(findWindow());
    }

    void TearDown() override
    {
        // A case that failed may leave the program running; never leak it.
        if (program && program->running())
            program->killGroup();
        if (HasFailure() && lastCapture.width) {
            if (const char* dir = std::getenv("QUORVELL_SCREENSHOT_DIR")) {
                std::filesystem::create_directories(dir);
                std::string path = std::string(dir) + "/wine-" + d3d9Name(session->d3d9())
                    + "-failed-" + ::testing::UnitTest::GetInstance()->current_test_info()->name()
                    + ".png";
                writePng(path, lastCapture);
                std::cout << "last capture written to " << path << "\n";
            }
        }
    }

    // How the program ended, for a case that finds it gone.
    std::string ending()
    {
        auto code = program->waitFor(0ms);
        std::string text = code ? "it ended with " + std::to_string(*code) : "it is still running";
        std::string log = session->log(logName);
        return log.empty() ? text : text + "; its output:\n" + log;
    }

    // The window titled WINDOW_TITLE, waiting only while the program runs
    // and no other window has taken its place.
    void findWindow()
    {
        auto start = Clock::now(), deadline = start + WINDOW_TIMEOUT;
        bool otherSeen = false;
        for (;;) {
            if (auto found = display->findWindow(WINDOW_TITLE)) {
                window = *found;
                return;
            }
            ASSERT_TRUE(program->running())
                << "no window titled \"" << WINDOW_TITLE << "\" appeared: " << ending();
            std::vector<std::string> seen = display->mappedWindowNames();
            if (!seen.empty() && !otherSeen) {
                otherSeen = true;
                deadline = std::min(deadline, Clock::now() + OTHER_WINDOW_GRACE);
            }
            ASSERT_LT(Clock::now(), deadline)
                << "no window titled \"" << WINDOW_TITLE << "\" appeared in "
                << seconds(Clock::now() - start) << " s; mapped windows: " << joined(seen) << "; "
                << ending();
            std::this_thread::sleep_for(100ms);
        }
    }

    // A capture of the window, kept to say what the last frame showed.
    void capture(Image& image)
    {
        auto shot = display->capture(window);
        ASSERT_TRUE(shot) << "the window could not be captured: " << ending();
        image = lastCapture = *shot;
    }

    // Whatever drew was the session's Direct3D 9 (on DXVK: its log says so),
    // not a fallback to another.
    void expectDrawnByTheSessionsD3D9()
    {
        EXPECT_EQ(session->d3d9Problem(QUORVELL_EXE), "")
            << "quorvell.exe did not draw on " << d3d9Name(session->d3d9());
    }

    // Frames are coming: two captures a moment apart differ.
    void waitForDrawing(std::chrono::milliseconds timeout)
    {
        auto deadline = Clock::now() + timeout;
        Image before, after;
        ASSERT_NO_FATAL_FAILURE(capture(before));
        for (;;) {
            std::this_thread::sleep_for(200ms);
            ASSERT_NO_FATAL_FAILURE(capture(after));
            if (countDifferingPixels(before, after) > 100) {
                expectDrawnByTheSessionsD3D9();
                return;
            }
            ASSERT_TRUE(program->running()) << "the program stopped drawing: " << ending();
            ASSERT_LT(Clock::now(), deadline)
                << "the picture stood still for " << seconds(timeout)
                << " s; the last frame: " << describeColours(summarizeColours(after));
            before = after;
        }
    }

    // A frame with more than `least` pixels of each of the three colours.
    void waitForFaceOn(long least, Image& image)
    {
        auto deadline = Clock::now() + PICTURE_TIMEOUT;
        for (;;) {
            ASSERT_NO_FATAL_FAILURE(capture(image));
            ColourSummary s = summarizeColours(image);
            if (s.green.count > least && s.red.count > least && s.blue.count > least)
                return;
            ASSERT_LT(Clock::now(), deadline)
                << "no frame in " << seconds(PICTURE_TIMEOUT)
                << " s showed all three colours; the last frame: " << describeColours(s);
            std::this_thread::sleep_for(20ms);
        }
    }

    void expectExitsWithZero()
    {
        auto code = program->waitFor(EXIT_TIMEOUT);
        ASSERT_TRUE(code) << "still running " << seconds(EXIT_TIMEOUT) << " s after the close";
        EXPECT_EQ(*code, 0) << ending();
        // A program that ends with 0 had set up its device before it read the close.
        if (*code == 0)
            expectDrawnByTheSessionsD3D9();
    }

    RunResult probe(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{WINDOW_PROBE_EXE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return session->run(argv, PROBE_TIMEOUT);
    }

    void probeSucceeds(const std::vector<std::string>& arguments)
    {
        RunResult result = probe(arguments);
        ASSERT_EQ(result.exitCode, 0)
            << "window_probe " << arguments.front() << ": " << result.output;
    }

    std::unique_ptr<XDisplay> display;
    std::unique_ptr<ChildProcess> program;
    std::string logName;
    Window window = 0;
    Image lastCapture;
};

TEST_F(RunningProgram, WindowHasItsClassTitleStylesAndOuterRectangle)
{
    RunResult found = probe({"find"});
    ASSERT_EQ(found.exitCode, 0) << found.output;
    std::smatch m;
    std::regex line(R"(class=(\S+) window=(-?\d+),(-?\d+),(-?\d+),(-?\d+) client=(\d+),(\d+))"
                    R"( style=(\S+) exstyle=(\S+) classstyle=(\S+))");
    ASSERT_TRUE(std::regex_search(found.output, m, line)) << found.output;
    EXPECT_EQ(m[1], "WindowClass");
    EXPECT_EQ(std::stoi(m[2]), 0);
    EXPECT_EQ(std::stoi(m[3]), 0);
    EXPECT_EQ(std::stoi(m[4]), 800);
    EXPECT_EQ(std::stoi(m[5]), 600);
    int clientWidth = std::stoi(m[6]), clientHeight = std::stoi(m[7]);
    EXPECT_LT(clientWidth, 800);
    EXPECT_LT(clientHeight, 600);
    EXPECT_GT(clientWidth, 700);
    EXPECT_GT(clientHeight, 500);
    // WS_OVERLAPPEDWINDOW's bits, made visible by ShowWindow; the system adds
    // WS_CLIPSIBLINGS to every top-level window and, for a caption or a sizing
    // frame, WS_EX_WINDOWEDGE.
    EXPECT_EQ(m[8],
        "WS_VISIBLE|WS_CLIPSIBLINGS|WS_BORDER|WS_DLGFRAME|WS_SYSMENU|WS_THICKFRAME"
        "|WS_MINIMIZEBOX|WS_MAXIMIZEBOX");
    EXPECT_EQ(m[9], "WS_EX_WINDOWEDGE");
    EXPECT_EQ(m[10], "CS_VREDRAW|CS_HREDRAW");

    // With no window manager, Wine's X window is exactly the client area.
    auto g = display->geometry(window);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, clientWidth);
    EXPECT_EQ(g->height, clientHeight);
}

TEST_F(RunningProgram, ShowsTheTriangleOnBlackAndSpins)
{
    // A frame that faces the camera enough to show all three corners.
    Image image;
    ASSERT_NO_FATAL_FAILURE(waitForFaceOn(200, image));
    if (const char* dir = std::getenv("QUORVELL_SCREENSHOT_DIR")) {
        std::filesystem::create_directories(dir);
        writePng(std::string(dir) + "/" + d3d9Name(session->d3d9()) + ".png", image);
    }
    ColourSummary s = summarizeColours(image);
    SCOPED_TRACE(describeColours(s));
    EXPECT_GT(s.black.count, s.total / 2) << "the background is not black";
    // Green is the apex, red and blue the two lower corners.
    EXPECT_LT(s.green.centreY, image.height / 2.0);
    EXPECT_GT(s.red.centreY, image.height / 2.0);
    EXPECT_GT(s.blue.centreY, image.height / 2.0);
    // And the picture is the scene at some angle, stretched to the window.
    EXPECT_TRUE(scene::angleShown(image, s.total - s.black.count))
        << "no angle of the scene puts its corners and its area where the picture has them";
    ASSERT_NO_FATAL_FAILURE(waitForDrawing(5s)) << "the triangle does not spin";
}

TEST_F(RunningProgram, KeysAndClicksLeaveItRunning)
{
    ASSERT_NO_FATAL_FAILURE(waitForDrawing(DRAWING_TIMEOUT));
    display->focus(window);
    for (unsigned long key : {XK_Escape, XK_Return, XK_a, XK_q, XK_x, XK_space})
        display->pressKey(key);
    display->click(window, 100, 100, 1);
    display->click(window, 400, 300, 3);
    display->click(window, 200, 200, 2);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(program->running()) << ending();
    ASSERT_NO_FATAL_FAILURE(waitForDrawing(5s));
}

TEST_F(RunningProgram, MinimiseRestoreAndResizeLeaveItDrawing)
{
    ASSERT_NO_FATAL_FAILURE(waitForDrawing(DRAWING_TIMEOUT));
    ASSERT_NO_FATAL_FAILURE(probeSucceeds({"minimize"}));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(program->running()) << "minimised: " << ending();
    ASSERT_NO_FATAL_FAILURE(probeSucceeds({"restore"}));
    {
        SCOPED_TRACE("after restoring");
        ASSERT_NO_FATAL_FAILURE(waitForDrawing(10s));
    }

    ASSERT_NO_FATAL_FAILURE(probeSucceeds({"resize", "500", "400"}));
    std::this_thread::sleep_for(1s);
    auto g = display->geometry(window);
    ASSERT_TRUE(g);
    EXPECT_LT(g->width, 500);
    EXPECT_LT(g->height, 400);
    SCOPED_TRACE("after resizing");
    ASSERT_NO_FATAL_FAILURE(waitForDrawing(10s));
}

TEST_F(RunningProgram, CloseRequestEndsItWithZero)
{
    display->sendDeleteRequest(window);
    ASSERT_NO_FATAL_FAILURE(expectExitsWithZero());
}

TEST_F(RunningProgram, AltF4EndsItWithZero)
{
    display->focus(window);
    display->pressKey(XK_F4, true);
    ASSERT_NO_FATAL_FAILURE(expectExitsWithZero());
}

TEST_F(RunningProgram, TaskkillWithoutForceEndsItWithZero)
{
    RunResult killed = session->run({"taskkill", "/im", "quorvell.exe"}, PROBE_TIMEOUT);
    EXPECT_EQ(killed.exitCode, 0) << killed.output;
    ASSERT_NO_FATAL_FAILURE(expectExitsWithZero());
}

}  // namespace
