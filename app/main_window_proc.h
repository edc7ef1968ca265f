// The main window's procedure: turns the window's destruction into the
// quit message and leaves everything else to the default procedure.
#pragma once

#include <windows.h>

LRESULT CALLBACK mainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
