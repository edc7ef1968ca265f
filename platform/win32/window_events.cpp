// What backends report, turned into the messages Windows would post.
#include "window_events.h"

#include "window_system.h"

namespace win32 {

void reportInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessageA(window, message, wParam, lParam);
}

void reportClientResized(HWND window, int clientWidth, int clientHeight)
{
    WindowRecord* w = findWindow(window);
    if (!w)
        return;
    // Kept within what CreateWindowExA allows before anything is worked out
    // from it: a backend may report any size.
    w->clientWidth = clampedExtent(clientWidth);
    w->clientHeight = clampedExtent(clientHeight);
    w->outer.right = w->outer.left + w->clientWidth + 2 * FRAME_WIDTH;
    w->outer.bottom = w->outer.top + w->clientHeight + CAPTION_HEIGHT + 2 * FRAME_WIDTH;
    if (!w->minimized)
        PostMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight));
}

void reportMinimized(HWND window)
{
    if (WindowRecord* w = findWindow(window)) {
        w->minimized = true;
        PostMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
    }
}

void reportRestored(HWND window)
{
    if (WindowRecord* w = findWindow(window)) {
        w->minimized = false;
        PostMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight));
    }
}

void reportMaximized(HWND window)
{
    if (WindowRecord* w = findWindow(window)) {
        w->minimized = false;
        PostMessageA(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w->clientWidth, w->clientHeight));
    }
}

void reportCloseRequested(HWND window)
{
    PostMessageA(window, WM_CLOSE, 0, 0);
}

void reportDestroyedFromOutside(HWND window)
{
    DestroyWindow(window);
}

void reportDisplayFailed()
{
    // By handle, found again after each: a procedure may destroy others.
    auto& windows = windowSystem().windows;
    for (auto it = windows.begin(); it != windows.end();) {
        HWND handle = it->first;
        DestroyWindow(handle);
        it = windows.upper_bound(handle);
    }
    // After the procedures' own PostQuitMessage, which would say 0.
    windowSystem().quitPosted = true;
    windowSystem().quitCode = 1;
}

}  // namespace win32
