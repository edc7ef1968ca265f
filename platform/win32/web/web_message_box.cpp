// A message box is a dialog in the page that holds the program until its OK
// is pressed, as a modal message box holds its caller.
#include <windows.h>

#include "call_trace.h"
#include "device_window.h"
#include "page.h"
#include "page_turn.h"

int WINAPI MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type)
{
    size_t line
        = TRACE_BEGIN("MessageBoxA", win32::formatWindow(window), text, caption, trace::hex(type));
    page::flushTrace();
    quorvell_page_message_box(caption ? caption : "Error", text ? text : "");
    TRACE_RESULT(line, trace::format(IDOK));
    return IDOK;
}
