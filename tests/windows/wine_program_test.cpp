// The cross-built program under Wine: its window, its picture, and how it
// closes. One Xvfb and one prefix serve every case, since a fresh prefix
// costs tens of seconds.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

#include "image.h"
#include "wine_session.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;

const char* const WINDOW_TITLE = "D3D9 Quorvell";
// The first start of Direct3D in a prefix, on two busy cores, is slow.
const auto WINDOW_TIMEOUT = 120s;
const auto EXIT_TIMEOUT = 10s;

WineSession* session = nullptr;

class WineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { session = new WineSession(); }
    void TearDown() override
    {
        delete session;
        session = nullptr;
    }
};

const ::testing::Environment* const environment
    = ::testing::AddGlobalTestEnvironment(new WineEnvironment);

// One run of quorvell.exe with its window found on the X server.
class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(session, nullptr);
        display = std::make_unique<XDisplay>(session->display());
        program = session->start({QUORVELL_EXE}, "quorvell.log");
        auto found = display->waitForWindow(WINDOW_TITLE, WINDOW_TIMEOUT);
        ASSERT_TRUE(found) << "no window titled \"" << WINDOW_TITLE << "\" appeared";
        window = *found;
        ASSERT_TRUE(waitForTriangle()) << "the triangle never appeared";
    }

    void TearDown() override
    {
        // A case that failed may leave the program running; never leak it.
        if (program && program->running())
            program->killGroup();
    }

    Image capture()
    {
        auto image = display->capture(window);
        EXPECT_TRUE(image);
        return image ? *image : Image{};
    }

    // A capture with more than `least` pixels of green and of red or blue (of
    // red and blue, if asked): edge-on frames show little of any colour.
    std::optional<Image> waitForColours(long least, bool needAllThree)
    {
        auto deadline = std::chrono::steady_clock::now() + WINDOW_TIMEOUT;
        while (std::chrono::steady_clock::now() < deadline) {
            Image image = capture();
            ColourSummary s = summarizeColours(image);
            bool lower = needAllThree ? s.red.count > least && s.blue.count > least
                                      : s.red.count > least || s.blue.count > least;
            if (s.green.count > least && lower)
                return image;
            std::this_thread::sleep_for(needAllThree ? 20ms : 200ms);
        }
        return std::nullopt;
    }

    bool waitForTriangle() { return waitForColours(100, false).has_value(); }

    // Two pictures a moment apart differ only while frames keep coming.
    void expectSpinning()
    {
        ASSERT_TRUE(program->running());
        Image first = capture();
        std::this_thread::sleep_for(500ms);
        Image second = capture();
        EXPECT_GT(countDifferingPixels(first, second), 100) << "the picture stood still";
    }

    void expectExitsWithZero()
    {
        auto code = program->waitFor(EXIT_TIMEOUT);
        ASSERT_TRUE(code) << "still running " << EXIT_TIMEOUT.count() << " s after the close";
        EXPECT_EQ(*code, 0);
    }

    RunResult probe(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{WINDOW_PROBE_EXE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return session->run(argv, 60s);
    }

    std::unique_ptr<XDisplay> display;
    std::unique_ptr<ChildProcess> program;
    Window window = 0;
};

TEST_F(RunningProgram, WindowHasItsClassTitleAndOuterRectangle)
{
    RunResult found = probe({"find"});
    ASSERT_EQ(found.exitCode, 0) << found.output;
    std::smatch m;
    std::regex line(R"(class=(\S+) window=(-?\d+),(-?\d+),(-?\d+),(-?\d+) client=(\d+),(\d+))");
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

    // With no window manager, Wine's X window is exactly the client area.
    auto g = display->geometry(window);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, clientWidth);
    EXPECT_EQ(g->height, clientHeight);
}

TEST_F(RunningProgram, ShowsTheTriangleOnBlackAndSpins)
{
    // A frame that faces the camera enough to show all three corners.
    std::optional<Image> faceOn = waitForColours(200, true);
    ASSERT_TRUE(faceOn) << "no capture showed all three colours";
    const Image& image = *faceOn;
    if (const char* dir = std::getenv("QUORVELL_SCREENSHOT_DIR")) {
        std::filesystem::create_directories(dir);
        writePng(std::string(dir) + "/wine.png", image);
    }
    ColourSummary s = summarizeColours(image);
    EXPECT_GT(s.black.count, s.total / 2) << "the background is not black";
    // Green is the apex, red and blue the two lower corners.
    EXPECT_LT(s.green.centreY, image.height / 2.0);
    EXPECT_GT(s.red.centreY, image.height / 2.0);
    EXPECT_GT(s.blue.centreY, image.height / 2.0);
    expectSpinning();
}

TEST_F(RunningProgram, KeysAndClicksLeaveItRunning)
{
    display->focus(window);
    for (unsigned long key : {XK_Escape, XK_Return, XK_a, XK_q, XK_x, XK_space})
        display->pressKey(key);
    display->click(window, 100, 100, 1);
    display->click(window, 400, 300, 3);
    display->click(window, 200, 200, 2);
    std::this_thread::sleep_for(1s);
    expectSpinning();
}

TEST_F(RunningProgram, MinimiseRestoreAndResizeLeaveItDrawing)
{
    ASSERT_EQ(probe({"minimize"}).exitCode, 0);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(program->running());
    ASSERT_EQ(probe({"restore"}).exitCode, 0);
    ASSERT_TRUE(waitForTriangle()) << "nothing drawn after restoring";
    expectSpinning();

    ASSERT_EQ(probe({"resize", "500", "400"}).exitCode, 0);
    std::this_thread::sleep_for(1s);
    auto g = display->geometry(window);
    ASSERT_TRUE(g);
    EXPECT_LT(g->width, 500);
    EXPECT_LT(g->height, 400);
    ASSERT_TRUE(waitForTriangle()) << "nothing drawn after resizing";
    expectSpinning();
}

TEST_F(RunningProgram, CloseRequestEndsItWithZero)
{
    display->sendDeleteRequest(window);
    expectExitsWithZero();
}

TEST_F(RunningProgram, AltF4EndsItWithZero)
{
    display->focus(window);
    display->pressKey(XK_F4, true);
    expectExitsWithZero();
}

TEST_F(RunningProgram, TaskkillWithoutForceEndsItWithZero)
{
    RunResult killed = session->run({"taskkill", "/im", "quorvell.exe"}, 60s);
    EXPECT_EQ(killed.exitCode, 0) << killed.output;
    expectExitsWithZero();
}

}  // namespace
