// What a backend reports to the window system, as the user's actions on a
// window it was created for. Each becomes the messages Windows would send or
// post. Reports go inward only: nothing here answers a backend.
#pragma once

#include <windows.h>

namespace win32 {

void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void clientResized(HWND window, int clientWidth, int clientHeight);
void minimized(HWND window);
void restored(HWND window);
void maximized(HWND window);
void closeRequested(HWND window);

}  // namespace win32
