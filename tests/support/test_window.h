// A shown window of a class of its own, for tests and benchmarks that bring
// the renderer up without the program's WinMain. Stand-in builds only.
#pragma once

#include <windows.h>

// The outer size that gives a client area of the back buffer's 800 x 600.
const int UNSTRETCHED_WIDTH = 808;
const int UNSTRETCHED_HEIGHT = 627;

// Registers `className` (DefWindowProcA) and creates and shows a window of
// it; null if either fails.
inline HWND createTestWindow(
    const char* className, int width = UNSTRETCHED_WIDTH, int height = UNSTRETCHED_HEIGHT)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = className;
    if (!RegisterClassExA(&wc))
        return nullptr;
    HWND window = CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, width, height,
        nullptr, nullptr, nullptr, nullptr);
    if (window)
        ShowWindow(window, SW_SHOWNORMAL);
    return window;
}
