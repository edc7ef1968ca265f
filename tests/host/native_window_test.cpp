// The native program in a real window: SDL on a private X server.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <thread>

#include "child_process.h"
#include "image.h"
#include "scene_checks.h"
#include "scratch_folder.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace {

using namespace std::chrono_literals;

// How the window shows its frames, on a screen of which depth.
struct Presentation {
    const char* name;  // QUORVELL_SDL_PRESENT
    int depth;
};

void PrintTo(const Presentation& p, std::ostream* out)
{
    *out << p.name << " at " << p.depth << " bits";
}

// Each case runs on both ways the window shows a frame, its own pixels and
// the GL texture it falls back to, and on a 16-bit screen, where the
// window's own pixels are not the device's format and the frame goes
// through a surface of the device's own.
class NativeWindow : public ::testing::TestWithParam<Presentation> {
protected:
    void SetUp() override
    {
        folder = std::make_unique<ScratchFolder>("native");
        directory = folder->path();
        server = std::make_unique<XvfbServer>(
            directory + "/xvfb.log", std::vector<std::string>{}, GetParam().depth);
        display = std::make_unique<XDisplay>(server->display());
        // From before the program starts, so that its first frame is counted.
        display->countDrawing();
        ProcessOptions options;
        // Under the sanitizers, SDL unloads the X11 and GL libraries at quit,
        // after which what they keep can no longer be told from a leak of
        // ours; the headless tests check the rest of the program for leaks.
        options.environment = {{"DISPLAY", server->display()}, {"ASAN_OPTIONS", "detect_leaks=0"},
            {"QUORVELL_SDL_PRESENT", GetParam().name}};
        options.outputPath = directory + "/quorvell.log";
        program
            = std::make_unique<ChildProcess>(std::vector<std::string>{QUORVELL_NATIVE}, options);
        auto found = display->waitForWindow("D3D9 Quorvell", 30s);
        ASSERT_TRUE(found) << readFile(directory + "/quorvell.log");
        window = *found;
    }

    void TearDown() override
    {
        program.reset();
        display.reset();
        server.reset();
        folder.reset();
    }

    Image waitForTriangle()
    {
        auto deadline = std::chrono::steady_clock::now() + 30s;
        Image image;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto shot = display->capture(window)) {
                image = *shot;
                ColourSummary s = summarizeColours(image);
                if (s.green.count > 200 && s.red.count > 200 && s.blue.count > 200)
                    break;
            }
            std::this_thread::sleep_for(100ms);
        }
        return image;
    }

    std::unique_ptr<ScratchFolder> folder;
    std::string directory;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<ChildProcess> program;
    Window window = 0;
};

TEST_P(NativeWindow, ShowsTheSpinningTriangleAndClosesWithZero)
{
    auto g = display->geometry(window);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 792);
    EXPECT_EQ(g->height, 573);

    Image first = waitForTriangle();
    // The README's picture comes from the window's own pixels.
    const char* dir = std::getenv("QUORVELL_SCREENSHOT_DIR");
    if (dir && std::string(GetParam().name) == "surface" && GetParam().depth == 24) {
        std::filesystem::create_directories(dir);
        writePng(std::string(dir) + "/native.png", first);
    }
    ColourSummary s = summarizeColours(first);
    EXPECT_GT(s.black.count, s.total / 2);
    EXPECT_GT(s.green.count, 200);
    EXPECT_GT(s.red.count, 200);
    EXPECT_GT(s.blue.count, 200);
    EXPECT_LT(s.green.centreY, first.height / 2.0);
    std::this_thread::sleep_for(300ms);
    auto second = display->capture(window);
    ASSERT_TRUE(second);
    EXPECT_GT(countDifferingPixels(first, *second), 100) << "the picture stood still";

    display->sendDeleteRequest(window);
    auto code = program->waitFor(10s);
    ASSERT_TRUE(code) << "still running after the close request";
    EXPECT_EQ(*code, 0) << readFile(directory + "/quorvell.log");
}

// The window manager's icon for the window (_NET_WM_ICON: width, height,
// then the pixels as 0xAARRGGBB) is the program's own picture.
TEST_P(NativeWindow, GivesTheWindowManagerTheProgramsIcon)
{
    std::vector<unsigned long> icon = display->cardinalProperty(window, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u) << "the window has no _NET_WM_ICON";
    EXPECT_EQ(icon[0], 48u);
    EXPECT_EQ(icon[1], 48u);
    ASSERT_EQ(icon.size(), 2 + icon[0] * icon[1]);
    Image picture{int(icon[0]), int(icon[1]), {}};
    for (size_t i = 2; i < icon.size(); ++i) {
        EXPECT_EQ(icon[i] >> 24, 0xFFu) << "pixel " << i - 2 << " is not opaque";
        picture.pixels.push_back(uint32_t(icon[i]) & 0xFFFFFF);
    }
    EXPECT_EQ(triangleIconProblem(picture), "");
    display->sendDeleteRequest(window);
    auto code = program->waitFor(10s);
    ASSERT_TRUE(code) << "still running after the close request";
    EXPECT_EQ(*code, 0);
}

// Keys and clicks reach the program through SDL as window messages and
// leave it running and drawing (that they change nothing else is the headless
// MessageLoop.KeysAndClicksChangeNothing); Alt+F4 becomes the system's close
// and ends it.
TEST_P(NativeWindow, KeysAndClicksLeaveItSpinningAndAltF4Closes)
{
    Image before = waitForTriangle();
    display->focus(window);
    for (unsigned long key : {XK_Escape, XK_Return, XK_a, XK_q, XK_space, XK_F4})
        display->pressKey(key);
    display->click(window, 100, 100, 1);
    display->click(window, 400, 300, 3);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(program->running()) << readFile(directory + "/quorvell.log");
    auto after = display->capture(window);
    ASSERT_TRUE(after);
    EXPECT_GT(countDifferingPixels(before, *after), 100) << "the picture stood still";

    display->pressKey(XK_F4, true);
    auto code = program->waitFor(10s);
    ASSERT_TRUE(code) << "Alt+F4 did not end the program";
    EXPECT_EQ(*code, 0) << readFile(directory + "/quorvell.log");
}

// Presented at the program's interval, the frames come at the display's
// rate (Xvfb states none, which the program takes as 60 Hz), not as fast as
// they can be drawn: at most a fifth more over two seconds, and fewer only
// where the machine cannot keep up. And each frame shows each corner in its
// colour at the angle its number gives, which a picture alone cannot tell
// from red and blue swapped (that is the scene half a turn on).
TEST_P(NativeWindow, DrawsAtTheDisplaysRateWithEachCornerInItsColour)
{
    Image first = waitForTriangle();
    ASSERT_GT(summarizeColours(first).green.count, 200) << "no triangle shown";

    auto start = std::chrono::steady_clock::now();
    unsigned before = display->drawnFrames(window);
    std::this_thread::sleep_for(2s);
    unsigned after = display->drawnFrames(window);
    double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double rate = (after - before) / seconds;
    std::printf("%u frames in %.2f s: %.1f frames per second\n", after - before, seconds, rate);
    EXPECT_GT(after, before) << "no frame counted";
    EXPECT_LE(rate, 60 * 1.2) << "frames faster than the display's rate";

    const int tries = 30;
    int resolvable = 0;
    for (int t = 0; t < tries && resolvable < 3; ++t) {
        unsigned frame = 0;
        auto shot = display->capture(window, &frame);
        ASSERT_TRUE(shot);
        // The count may take in a frame or two the picture does not show
        // yet, or one drawing of the window that was no frame.
        std::vector<int> near = {0, -1, 1, -2, 2};
        scene::Triangle expected
            = scene::stretched(scene::at(scene::angleAfter(frame)), shot->width, shot->height);
        bool allResolvable = true;
        for (int d : near)
            allResolvable &= int(frame) + d > 0
                && scene::cornersResolvable(
                    scene::stretched(scene::at(scene::angleAfter(unsigned(int(frame) + d))),
                        shot->width, shot->height));
        if (!allResolvable) {
            std::this_thread::sleep_for(70ms);
            continue;
        }
        ++resolvable;
        bool matched = false;
        for (int d : near) {
            scene::Triangle t = scene::stretched(
                scene::at(scene::angleAfter(unsigned(int(frame) + d))), shot->width, shot->height);
            bool all = true;
            for (const scene::Corner& c : scene::corners(t)) {
                scene::Point p = scene::nearCorner(t, c.position);
                int x = int(std::lround(p.x)), y = int(std::lround(p.y));
                all &= scene::onPicture(*shot, x, y)
                    && scene::hasCornerColour(shot->at(x, y), c.shift);
            }
            matched |= all;
        }
        if (!matched) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            scene::expectCornerColours(*shot, expected);
            const char* dir = std::getenv("QUORVELL_SCREENSHOT_DIR");
            if (dir) {
                std::filesystem::create_directories(dir);
                writePng(std::string(dir) + "/native-corners-" + GetParam().name + "-"
                        + std::to_string(GetParam().depth) + ".png",
                    *shot);
            }
            return;
        }
    }
    EXPECT_EQ(resolvable, 3) << "no frame whose corners could be told apart";
}

INSTANTIATE_TEST_SUITE_P(EachPresentation, NativeWindow,
    ::testing::Values(
        Presentation{"surface", 24}, Presentation{"texture", 24}, Presentation{"surface", 16}),
    [](const auto& info) {
        return std::string(info.param.name) + std::to_string(info.param.depth);
    });

}  // namespace
