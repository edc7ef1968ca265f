// The headless backend's controls for tests: a script of what the "user"
// does before given frames, and the frames as they were presented.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace headless {

// A presented frame as it appears in the client area.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row from the top
    // When the frame reached the display, by the display's clock: the
    // headless display is refreshed 60 times a second, and its clock moves
    // only while a present waits for its turn there, so that a run takes no
    // longer for it.
    std::chrono::nanoseconds shownAt{0};
    // The pixels the present wrote; the rest were left as the frame before
    // left them.
    RECT written{};
    // With redrawWholeBeside(true): the same frame written whole afresh.
    std::vector<uint32_t> wholeRedraw;
};

struct ScriptedEvent {
    enum Kind { Message, Resize, Minimize, Restore, Close } kind;
    UINT message = 0;  // for Message: posted to the window as input
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    int width = 0;  // for Resize: the new client area
    int height = 0;
};

// Frames are counted from 1 by the message loop's passes; an event "before
// frame n" reaches the queue at the start of the nth pass's drain, whether
// or not the earlier frames were presented.
void beforeFrame(unsigned frame, const ScriptedEvent& event);
void postBeforeFrame(unsigned frame, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// The client area becomes `width` x `height` before frame n.
void resizeBeforeFrame(unsigned frame, int width, int height);
// The close box is clicked once frame n has been presented.
void closeAfterFrame(unsigned frame);

// Frames that reached the window, and are numbered so for onPresent.
unsigned presentedFrames();
const Frame& lastFrame();
// Called with each frame as it is presented.
void onPresent(std::function<void(unsigned frame, const Frame&)> observer);

// How the newest window's native window was last shown. It exists once the
// window's WM_CREATE has returned.
enum class Shown { NotYet, Normally, Minimized };
Shown newestShown();

// Whether the client image is kept from one present to the next, as a
// window's pixels are (unless told otherwise), or taken as unknown at each
// present, so that every frame is written whole.
void keepClientImage(bool keep);
// Whether each stretched present also writes the whole frame afresh into
// Frame::wholeRedraw, to compare with what it wrote into the client image
// (allocates on each new size; off unless told).
void redrawWholeBeside(bool redraw);

// Forget the script, the frames and the observer, and the two settings
// above; the display's clock starts again at 0.
void reset();

}  // namespace headless
