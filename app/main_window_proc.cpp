/*
 * Lets closing the window end WinMain's message loop.
 */
#include "main_window_proc.h"

LRESULT CALLBACK mainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The 0 becomes WinMain's exit code, through WM_QUIT's wParam.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hWnd, message, wParam, lParam);
    }
}
