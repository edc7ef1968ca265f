// The one narrow interface between the window system and whatever shows its
// windows: an SDL desktop window, or the headless backend of the tests.
// Exactly one backend is linked into a program; it defines windowBackend().
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace win32 {

// A presented back buffer: 0x00RRGGBB, row by row. A backend may exchange
// the storage for another of the same size: a discard swap chain keeps
// nothing of its back buffer after Present.
struct BackBuffer {
    std::vector<uint32_t>& pixels;
    int width;
    int height;
};

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void show(bool minimized) = 0;
    // Shows `frame` stretched over the whole client area; an empty client
    // area shows nothing, but the frame still counts as presented.
    virtual void present(BackBuffer& frame, int clientWidth, int clientHeight) = 0;
};

struct WindowBackend {
    const char* name;
    // A native window for `owner` whose client area is given; null on failure.
    std::unique_ptr<NativeWindow> (*createWindow)(
        HWND owner, const char* title, const RECT& client);
    // Turns pending native events into window-system events (window_events.h).
    void (*pumpEvents)();
};

const WindowBackend& windowBackend();

}  // namespace win32
