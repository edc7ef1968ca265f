/*
 * Finds the window system's record behind a handle, to name the window in a trace or to pass a
 * frame on to its native window.
 */
#include "device_window.h"

#include "window_system.h"

namespace win32 {

std::string formatWindow(HWND window)
{
    if (!window)
        return "null";
    WindowRecord* record = findWindow(window);
    return record ? "hwnd#" + std::to_string(record->serial) : "hwnd?";
}

bool presentToWindow(HWND window, PresentedFrame& frame)
{
    WindowRecord* record = findWindow(window);
    // With no window to show it, the frame counts as presented.
    if (!record || !record->native)
        return true;
    bool onScreen = record->visible && !record->minimized;
    return record->native->present(
        frame, onScreen ? record->clientWidth : 0, onScreen ? record->clientHeight : 0);
}

}  // namespace win32
