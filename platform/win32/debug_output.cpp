// Debug output goes where a developer running the program sees it.
#include <windows.h>

#include <cstdio>

#include "call_trace.h"

VOID WINAPI OutputDebugStringA(LPCSTR text)
{
    TRACE_CALL("OutputDebugStringA", text);
    if (text)
        std::fputs(text, stderr);
}
