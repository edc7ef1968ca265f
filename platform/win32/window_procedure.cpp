// Calling a window's procedure directly, and the default procedure, which
// turns Alt+F4 and the close command into closing the window.
#include <windows.h>

#include "call_trace.h"
#include "window_system.h"

using namespace win32;

// Runs the window's procedure at once and hands back its result, without touching the message
// queue. A handle with no record gives 0.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TRACE_CALL("SendMessageA", formatWindow(window), trace::hex(message), wParam, lParam);
    WindowRecord* w = findWindow(window);
    return w ? w->procedure(window, message, wParam, lParam) : 0;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TRACE_CALL("DefWindowProcA", formatWindow(window), trace::hex(message), wParam, lParam);
    const LPARAM ALT_DOWN = LPARAM(1) << 29;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam tells that Alt is down. The command is posted, so closing waits until
        // the queue is read.
        if (wParam == VK_F4 && (lParam & ALT_DOWN))
            PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits itself: 0xF063 masked is 0xF060, SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    default: return 0;
    }
}
