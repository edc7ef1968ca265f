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

}  // namespace win32
