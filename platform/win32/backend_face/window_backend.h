// The one narrow interface between the window system and whatever shows its
// windows: an SDL desktop window, or the headless backend of the tests.
// Exactly one backend is linked into a program; it defines windowBackend().
#pragma once

#include <windows.h>

#include <memory>

#include "device_window.h"

namespace win32 {

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void show(bool minimized) = 0;
    // Shows `frame` stretched over the whole client area; an empty client
    // area shows nothing, but the frame still counts as presented. False,
    // with nothing shown and `frame` as it was, where the backend had no
    // memory for it. Throws nothing.
    virtual bool present(PresentedFrame& frame, int clientWidth, int clientHeight) = 0;
};

struct WindowBackend {
    // A native window for `owner`, whose client area on screen is given; null
    // on failure, memory included (nothing is thrown). It keeps `owner`, to
    // report what happens to it (window_events.h).
    std::unique_ptr<NativeWindow> (*createWindow)(
        HWND owner, const char* title, const RECT& client);
    // Turns pending native events into window-system events (window_events.h).
    // `pass` is the message loop's pass under way, counted from 1: one more
    // than the number of times PeekMessageA has found the queue empty. In a
    // loop that drains the queue before each frame, that is the frame being
    // reached, whether or not earlier frames were presented.
    void (*pumpEvents)(unsigned pass);
};

const WindowBackend& windowBackend();

}  // namespace win32
