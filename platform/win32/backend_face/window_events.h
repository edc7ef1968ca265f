// What a backend reports to the window system, as the user's actions on a
// window it was created for. Each becomes the messages Windows would send or
// post. Reports go inward only: nothing here answers a backend.
#pragma once

#include <windows.h>

namespace win32 {

void reportInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void reportClientResized(HWND window, int clientWidth, int clientHeight);
void reportMinimized(HWND window);
void reportRestored(HWND window);
void reportMaximized(HWND window);
void reportCloseRequested(HWND window);
// Another client destroyed the native window: the window is destroyed as any
// window is, its procedure seeing WM_DESTROY and WM_NCDESTROY.
void reportDestroyedFromOutside(HWND window);
// The display failed and no window can go on: every window is destroyed,
// and the thread's message loop then gets WM_QUIT with 1, so that the
// program ends through its own teardown with exit code 1.
void reportDisplayFailed();

}  // namespace win32
