// The calling thread's last error, as the window functions set it when they
// fail. The stand-in runs its calls on one thread.
#include <windows.h>

namespace {
DWORD lastError = 0;
}

DWORD WINAPI GetLastError(void)
{
    return lastError;
}

VOID WINAPI SetLastError(DWORD code)
{
    lastError = code;
}
