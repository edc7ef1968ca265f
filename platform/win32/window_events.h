// What a backend reports to the window system, as the user's actions on a
// window. Each becomes the messages Windows would send or post.
#pragma once

#include <windows.h>

namespace win32 {

void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void clientResized(HWND window, int clientWidth, int clientHeight);
void minimized(HWND window);
void restored(HWND window);
void maximized(HWND window);
void closeRequested(HWND window);

// The window whose native window is on screen most recently, for backends
// that script input without a window of their own to ask.
HWND newestWindow();

// How many times PeekMessageA has found the queue empty: in a message loop
// that drains the queue before each frame, the number of passes that have
// reached their frame, whether or not the frame was presented.
unsigned completedDrains();

}  // namespace win32
