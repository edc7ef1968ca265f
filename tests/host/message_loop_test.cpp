// The message loop: one frame per pass, every queued message first (a flood
// of them too), drawing on through any client area, and an end only through
// the window's close actions.
#include <gtest/gtest.h>
#include <windows.h>

#include "host_fixture.h"
#include "reset_to_process_start.h"

namespace {

using Rhythm = std::vector<std::string>;

class MessageLoop : public HostTest { };

const LPARAM ALT_HELD = LPARAM(1) << 29;

TEST_F(MessageLoop, EmptyDrainsDrawOneFrameEachAndCloseEndsTheLoop)
{
    headless::closeAfterFrame(3);
    ProgramRun run = runProgram();
    EXPECT_EQ(run.exitCode, 0);
    // The close box posts WM_CLOSE; destroying the window posts the quit,
    // which the same drain retrieves, and the drain ends on an empty queue:
    // no frame after it.
    EXPECT_EQ(loopRhythm(run.trace),
        (Rhythm{"peek 0", "frame", "peek 0", "frame", "peek 0", "frame", "peek 0x10", "peek 0x12",
            "peek 0"}));
    EXPECT_EQ(headless::presentedFrames(), 3u);
}

TEST_F(MessageLoop, APassDispatchesEveryQueuedMessageThenDrawsOnce)
{
    headless::postBeforeFrame(2, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    headless::postBeforeFrame(2, WM_KEYDOWN, 'A', 1);
    headless::postBeforeFrame(2, WM_KEYUP, 'A', 0xC0000001);
    headless::closeAfterFrame(2);
    ProgramRun run = runProgram();
    // WM_KEYDOWN is translated into WM_CHAR, which comes next.
    EXPECT_EQ(loopRhythm(run.trace),
        (Rhythm{"peek 0", "frame", "peek 0x200", "peek 0x100", "peek 0x102", "peek 0x101", "peek 0",
            "frame", "peek 0x10", "peek 0x12", "peek 0"}));
    auto dispatched = linesStartingWith(run.trace, {"DispatchMessageA("});
    ASSERT_EQ(dispatched.size(), 6u);
    EXPECT_EQ(dispatched[2], "DispatchMessageA({hwnd#1, 0x102, 97, 1}) -> 0");
    // WM_QUIT is addressed to no window and reaches no procedure.
    EXPECT_EQ(dispatched[5], "DispatchMessageA({null, 0x12, 0, 0}) -> 0");
}

TEST_F(MessageLoop, QuitIsFollowedByTeardownAndItsCodeIsReturned)
{
    headless::closeAfterFrame(1);
    ProgramRun run = runProgram();
    EXPECT_EQ(run.exitCode, 0);
    auto last = std::find_if(run.trace.rbegin(), run.trace.rend(), [](const std::string& l) {
        return l.rfind("PeekMessageA(", 0) == 0 && l.find("0x12") != std::string::npos;
    });
    ASSERT_NE(last, run.trace.rend());
    std::vector<std::string> after(last.base(), run.trace.end());
    // After the quit come its translation and dispatch, the drain's last,
    // empty look at the queue, then teardown and nothing else.
    EXPECT_EQ(linesStartingWith(after, {"IDirect", "PeekMessageA"}),
        (std::vector<std::string>{"PeekMessageA(ptr, null, 0, 0, 1) -> 0",
            "IDirect3DVertexBuffer9#1.Release() -> 1", "IDirect3DDevice9#1.Release() -> 0",
            "IDirect3D9#1.Release() -> 0"}));
}

struct CloseCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClosingActions : public HostTest, public ::testing::WithParamInterface<CloseCase> { };

TEST_P(ClosingActions, EndTheProgramWithZero)
{
    const CloseCase& c = GetParam();
    SCOPED_TRACE(c.name);
    headless::postBeforeFrame(3, c.message, c.wParam, c.lParam);
    headless::closeAfterFrame(10);  // only if the action failed
    ProgramRun run = runProgram();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(headless::presentedFrames(), 2u);
}

INSTANTIATE_TEST_SUITE_P(AltF4SystemMenuAndCloseBox, ClosingActions,
    ::testing::Values(CloseCase{"AltF4", WM_SYSKEYDOWN, VK_F4, 1 | ALT_HELD},
        CloseCase{"SystemMenuClose", WM_SYSCOMMAND, SC_CLOSE, 0},
        CloseCase{"CloseBox", WM_CLOSE, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Device and matrix calls of a run: what the user sees, without the messages.
std::vector<std::string> drawing(const ProgramRun& run)
{
    return linesStartingWith(run.trace, {"IDirect", "D3DX", "Direct3DCreate9"});
}

TEST_F(MessageLoop, KeysAndClicksChangeNothing)
{
    headless::closeAfterFrame(4);
    ProgramRun quiet = runProgram();

    resetToProcessStart();  // the same run again, with input
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } input[] = {
        {WM_KEYDOWN, VK_ESCAPE, 1},
        {WM_KEYUP, VK_ESCAPE, 0xC0000001},
        {WM_KEYDOWN, VK_RETURN, 1},
        {WM_KEYUP, VK_RETURN, 0xC0000001},
        {WM_KEYDOWN, 'Q', 1},
        {WM_KEYDOWN, VK_SPACE, 1},
        {WM_SYSKEYDOWN, VK_MENU, ALT_HELD},
        {WM_SYSKEYDOWN, 'X', ALT_HELD},
        {WM_SYSKEYDOWN, VK_F4, 0},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)},
        {WM_LBUTTONUP, 0, MAKELPARAM(5, 5)},
        {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(400, 300)},
        {WM_RBUTTONUP, 0, MAKELPARAM(400, 300)},
        {WM_MOUSEMOVE, 0, MAKELPARAM(100, 200)},
    };
    for (unsigned frame : {1u, 3u})
        for (const auto& i : input)
            headless::postBeforeFrame(frame, i.message, i.wParam, i.lParam);
    headless::closeAfterFrame(4);
    ProgramRun busy = runProgram();

    EXPECT_EQ(busy.exitCode, 0);
    EXPECT_EQ(headless::presentedFrames(), 4u);
    EXPECT_EQ(drawing(busy), drawing(quiet));
}

TEST_F(MessageLoop, ResizingAndMinimisingLeaveItDrawingOnEveryPass)
{
    headless::resizeBeforeFrame(2, 400, 300);
    headless::beforeFrame(4, headless::ScriptedEvent{headless::ScriptedEvent::Minimize});
    headless::beforeFrame(6, headless::ScriptedEvent{headless::ScriptedEvent::Restore});
    headless::closeAfterFrame(8);
    std::vector<std::pair<unsigned, int>> shown;  // frame, client width
    headless::onPresent(
        [&](unsigned frame, const headless::Frame& f) { shown.emplace_back(frame, f.width); });
    ProgramRun run = runProgram();

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(headless::presentedFrames(), 8u);
    // Frames 4 and 5 went to a minimised window: drawn, but nothing shown.
    EXPECT_EQ(shown,
        (std::vector<std::pair<unsigned, int>>{
            {1, 792}, {2, 400}, {3, 400}, {6, 400}, {7, 400}, {8, 400}}));
    // The renderer is neither told nor reset.
    EXPECT_TRUE(linesStartingWith(run.trace, {"IDirect3DDevice9#1.Reset"}).empty());
    EXPECT_EQ(headless::lastFrame().height, 300);
}

TEST_F(MessageLoop, AFloodOfMessagesIsDispatchedInOrderBeforeOneFrame)
{
    const unsigned COUNT = 100000;
    for (unsigned i = 0; i < COUNT; ++i)
        headless::postBeforeFrame(2, WM_USER, i, 0);
    headless::closeAfterFrame(2);
    ProgramRun run = runProgram();
    EXPECT_EQ(run.exitCode, 0);

    Rhythm rhythm = loopRhythm(run.trace);
    ASSERT_EQ(rhythm.size(), 2 + COUNT + 2 + 3u);
    EXPECT_EQ(rhythm[2], "peek 0x400");
    EXPECT_EQ(rhythm[1 + COUNT], "peek 0x400");
    EXPECT_EQ(rhythm[2 + COUNT], "peek 0");
    EXPECT_EQ(rhythm[3 + COUNT], "frame");
    unsigned next = 0;
    for (const std::string& line :
        linesStartingWith(run.trace, {"DispatchMessageA({hwnd#1, 0x400"}))
        ASSERT_EQ(
            line, "DispatchMessageA({hwnd#1, 0x400, " + std::to_string(next++) + ", 0}) -> 0");
    EXPECT_EQ(next, COUNT);
}

TEST_F(MessageLoop, AnEmptyOrMinimisedClientAreaShowsNothingAndBreaksNothing)
{
    headless::resizeBeforeFrame(2, 0, 0);
    headless::resizeBeforeFrame(4, 500, 400);
    headless::beforeFrame(6, headless::ScriptedEvent{headless::ScriptedEvent::Minimize});
    headless::beforeFrame(8, headless::ScriptedEvent{headless::ScriptedEvent::Restore});
    headless::closeAfterFrame(9);
    std::vector<unsigned> shown;
    headless::onPresent([&](unsigned frame, const headless::Frame&) { shown.push_back(frame); });
    ProgramRun run = runProgram();

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(headless::presentedFrames(), 9u);
    EXPECT_EQ(shown, (std::vector<unsigned>{1, 4, 5, 8, 9}));
    EXPECT_EQ(headless::lastFrame().width, 500);
    EXPECT_EQ(headless::lastFrame().height, 400);
    expectAllThreeColours(headless::lastFrame());
}

}  // namespace
