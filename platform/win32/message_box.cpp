// A message box where there is no dialog to show: its text goes to stderr,
// where the person who started the program reads it, and it is answered at
// once, as if its OK button had been pressed, so that no run waits on it.
#include <windows.h>

#include <cstdio>

#include "call_trace.h"
#include "device_window.h"

int WINAPI MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type)
{
    size_t line
        = TRACE_BEGIN("MessageBoxA", win32::formatWindow(window), text, caption, trace::hex(type));
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    TRACE_RESULT(line, trace::format(IDOK));
    return IDOK;
}
