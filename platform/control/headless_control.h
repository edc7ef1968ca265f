// The headless backend's controls for tests: a script of what the "user"
// does before given frames, and the frames as they were presented.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace headless {

// A presented frame as it appears in the client area.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row from the top
    bool waitedForVerticalSync = false;  // as a window on a display would have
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

// Forget the script, the frames and the observer.
void reset();

}  // namespace headless
