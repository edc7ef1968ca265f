// quorvell.exe where Direct3D 9 cannot start: on an X server without GLX,
// Wine's own Direct3D 9 finds no OpenGL and Direct3DCreate9 returns null.
// The person is shown a message box owned by the program's window that names
// the step, and once it is dismissed the program ends with 1.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "wine_session.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const TITLE = "D3D9 Quorvell";  // the window's, and the message box's caption
// What a failure costs, not how long it takes: the box is up in under a
// second once the prefix is made.
const auto BOX_TIMEOUT = 60s;
const auto EXIT_TIMEOUT = 20s;

// A mapped window titled TITLE that is a dialog of another window titled
// TITLE: the message box and the window that owns it.
std::optional<Window> messageBoxOwnedByTheWindow(XDisplay& display)
{
    std::vector<Window> titled = display.findWindows(TITLE);
    for (Window box : titled)
        if (auto owner = display.transientFor(box))
            if (std::find(titled.begin(), titled.end(), *owner) != titled.end())
                return box;
    return std::nullopt;
}

TEST(SetUpFailureUnderWine, WithoutOpenGLAMessageBoxNamesTheDirect3DObjectAndTheExitIsOne)
{
    WineSession session(d3d9UnderTest(), {"-extension", "GLX"});
    XDisplay display(session.display());
    // Wine's trace of the box's text, and nothing else of Wine's.
    auto program = session.start({QUORVELL_EXE}, "quorvell.log", {{"WINEDEBUG", "-all,+msgbox"}});

    std::optional<Window> box;
    auto deadline = Clock::now() + BOX_TIMEOUT;
    while (!(box = messageBoxOwnedByTheWindow(display))) {
        auto code = program->waitFor(0ms);
        ASSERT_FALSE(code) << "it ended with " << *code << " and showed no message box; output:\n"
                           << session.log("quorvell.log");
        ASSERT_LT(Clock::now(), deadline)
            << "no message box owned by the window in " << BOX_TIMEOUT.count() << " s; "
            << display.mappedWindowNames().size() << " windows mapped; output:\n"
            << session.log("quorvell.log");
        std::this_thread::sleep_for(100ms);
    }
    std::string shown = session.log("quorvell.log");
    EXPECT_NE(shown.find("msgbox"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Direct3D 9 object"), std::string::npos) << shown;
    EXPECT_TRUE(program->running()) << "it did not wait for the person";

    // Return presses the box's only button.
    display.focus(*box);
    display.pressKey(XK_Return);
    auto code = program->waitFor(EXIT_TIMEOUT);
    ASSERT_TRUE(code) << "still running " << EXIT_TIMEOUT.count() << " s after Return";
    EXPECT_EQ(*code, 1) << session.log("quorvell.log");
}

}  // namespace
