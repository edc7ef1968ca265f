// Debug output goes to the browser's console, where a developer of a page
// looks for it.
#include <windows.h>

#include "call_trace.h"
#include "page.h"

VOID WINAPI OutputDebugStringA(LPCSTR text)
{
    TRACE_CALL("OutputDebugStringA", text);
    if (text)
        quorvell_page_console(text);
}
