// A real SDL window, showing its own pixels on a private X server, writes
// only what changes from frame to frame and the whole client after an
// expose and a resize: after each, what the X server shows (XGetImage) is
// the frame of a device that draws everything at once and writes it whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "d3d9_control.h"
#include "headless_control.h"
#include "image.h"
#include "renderer.h"
#include "reset_to_process_start.h"
#include "scratch_folder.h"
#include "test_window.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the headers
// above declare.
#include "x_display.h"
#include "xvfb_server.h"

namespace {

using namespace std::chrono_literals;

// Frame `frame` of the renderer on a client area of `width` x `height`,
// drawn headless by a device that writes every frame whole: a frame's
// pixels depend only on how far the triangle has turned and on the size.
Image wholeFrame(unsigned frame, int width, int height)
{
    resetToProcessStart();
    d3d9::keepFrames(false);
    headless::keepClientImage(false);
    HWND window = createTestWindow("WholeFrame", width + 8, height + 27);
    Image image;
    if (window && setupRenderer(window)) {
        for (unsigned n = 0; n < frame; ++n)
            drawFrame();
        const headless::Frame& shown = headless::lastFrame();
        image = Image{shown.width, shown.height, shown.pixels};
        shutdownRenderer();
    }
    DestroyWindow(window);
    resetToProcessStart();
    return image;
}

::testing::AssertionResult sameImage(
    const Image& got, const Image& expected, const std::string& dir)
{
    if (got.width != expected.width || got.height != expected.height)
        return ::testing::AssertionFailure()
            << "expected " << expected.width << " x " << expected.height << ", got " << got.width
            << " x " << got.height;
    long differing = countDifferingPixels(got, expected);
    if (differing == 0)
        return ::testing::AssertionSuccess();
    for (size_t p = 0; p < got.pixels.size(); ++p)
        if (got.pixels[p] != expected.pixels[p]) {
            writePng(dir + "/shown.png", got);
            writePng(dir + "/expected.png", expected);
            return ::testing::AssertionFailure()
                << differing << " pixels differ, the first at (" << p % size_t(got.width) << ", "
                << p / size_t(got.width) << "): expected " << std::hex << expected.pixels[p]
                << ", got " << got.pixels[p] << " (pictures in " << dir << ")";
        }
    return ::testing::AssertionSuccess();
}

// Another client paints over the whole of `window`.
void paintOver(Display* display, Window window)
{
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, 0x00C0FFEE);
    XFillRectangle(display, window, gc, 0, 0, 8192, 8192);
    XFreeGC(display, gc);
}

// The probe's two pipes: commands to it, its answers back.
class Probe {
public:
    Probe(const std::string& display, const std::string& log)
    {
        int commands[2], answers[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        ProcessOptions options;
        options.environment = {{"DISPLAY", display}, {"QUORVELL_SDL_PRESENT", "surface"},
            {"ASAN_OPTIONS", "detect_leaks=0"}};
        options.outputPath = log;
        options.keepFds = {commands[0], answers[1]};
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                QUORVELL_FRAMES_PROBE, std::to_string(commands[0]), std::to_string(answers[1])},
            options);
        close(commands[0]);
        close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
    }
    ~Probe()
    {
        close(commands_);
        close(answers_);
    }

    // Sends a command and waits up to 20 s for its answer line.
    std::string ask(const std::string& command)
    {
        std::string line = command + "\n";
        if (write(commands_, line.data(), line.size()) != ssize_t(line.size()))
            return "(no probe to ask)";
        std::string answer;
        auto deadline = std::chrono::steady_clock::now() + 20s;
        char c;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{answers_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            if (read(answers_, &c, 1) != 1)
                return answer + "(the probe ended)";
            if (c == '\n')
                return answer;
            answer += c;
        }
        return answer + "(no answer in 20 s)";
    }

    // Ends the probe by closing its commands; its exit code.
    std::optional<int> finish()
    {
        close(commands_);
        commands_ = -1;
        return process_->waitFor(10s);
    }

private:
    std::unique_ptr<ChildProcess> process_;
    int commands_ = -1, answers_ = -1;
};

TEST(NativeClientWrites, ShowTheWholeFrameAfterAnExposeAndAResize)
{
    ScratchFolder folder("native-writes");
    const std::string dir = folder.path();
    XvfbServer server(dir + "/xvfb.log");
    XDisplay display(server.display());
    Probe probe(server.display(), dir + "/probe.log");
    auto found = display.waitForWindow("Quorvell frames probe", 30s);
    ASSERT_TRUE(found) << readFile(dir + "/probe.log");
    const Window window = *found;

    // Frames written whole (the first) and then only where they change.
    ASSERT_EQ(probe.ask("draw 20"), "frames 20 client 792 573") << readFile(dir + "/probe.log");
    auto shot = display.capture(window);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(sameImage(*shot, wholeFrame(20, 792, 573), dir)) << "after frame 20";
    ASSERT_EQ(probe.ask("draw 5"), "frames 25 client 792 573");
    shot = display.capture(window);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(sameImage(*shot, wholeFrame(25, 792, 573), dir)) << "after frame 25";

    // Another client paints over the whole window and exposes it: the next
    // frame must put back all of it, not only what the triangle moved over.
    Display* other = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(other);
    paintOver(other, window);
    XClearArea(other, window, 0, 0, 0, 0, True);
    XSync(other, False);
    ASSERT_EQ(probe.ask("exposed"), "frames 25 client 792 573");
    ASSERT_EQ(probe.ask("draw 1"), "frames 26 client 792 573");
    shot = display.capture(window);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(sameImage(*shot, wholeFrame(26, 792, 573), dir)) << "after the expose";

    // A resize: the window's pixels are new, all of them written (painted
    // over first, so that a frame that left any of them would show it
    // even where the frame is black).
    paintOver(other, window);
    XSync(other, False);
    XResizeWindow(other, window, 600, 400);
    XSync(other, False);
    ASSERT_EQ(probe.ask("size 600 400"), "frames 26 client 600 400");
    ASSERT_EQ(probe.ask("draw 1"), "frames 27 client 600 400");
    shot = display.capture(window);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(sameImage(*shot, wholeFrame(27, 600, 400), dir)) << "after the resize";
    XCloseDisplay(other);

    auto code = probe.finish();
    ASSERT_TRUE(code) << "the probe did not end once its commands did";
    EXPECT_EQ(*code, 0) << readFile(dir + "/probe.log");
}

}  // namespace
