// The window system's state, shared by the files that implement the window
// functions and by nothing else: a device reaches the window system through
// device_face/, a backend through backend_face/ (platform/CMakeLists.txt).
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "device_window.h"
#include "window_backend.h"
#include "window_refusal_reason.h"

namespace win32 {

// The frame and caption that separate the outer rectangle from the client area.
const int FRAME_WIDTH = 4;
const int CAPTION_HEIGHT = 19;

// As Windows keeps a window within its largest tracking size and its
// coordinates within 16 bits, so that no size or position a caller or a
// backend passes can overflow what is worked out from it.
const int MAX_WINDOW_EXTENT = 8192;
const int MAX_WINDOW_POSITION = 32767;

inline int clampedExtent(int extent)
{
    return extent < 0 ? 0 : (extent > MAX_WINDOW_EXTENT ? MAX_WINDOW_EXTENT : extent);
}

// All a window takes from its class: nothing else in a class changes what
// the stand-in does.
struct WindowClass {
    WNDPROC procedure;
};

struct WindowRecord {
    HWND handle;
    unsigned serial;
    WNDPROC procedure;
    std::string title;
    RECT outer;
    int clientWidth;
    int clientHeight;
    bool visible = false;
    bool minimized = false;
    bool destroying = false;
    std::unique_ptr<NativeWindow> native;
};

struct WindowSystem {
    // Looked up by the caller's C string as it is: no key is made to find one.
    std::map<std::string, WindowClass, std::less<>> classes;
    std::map<HWND, std::unique_ptr<WindowRecord>> windows;
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    unsigned windowsCreated = 0;
    unsigned completedDrains = 0;  // PeekMessageA calls that found nothing
    bool failRegisterClass = false;
    bool failCreateWindow = false;
    Reason lastRefusal = Reason::None;  // lastRefusal()
};

WindowSystem& windowSystem();
WindowRecord* findWindow(HWND window);

}  // namespace win32
