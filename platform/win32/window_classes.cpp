// Window classes and the system cursor.
#include <windows.h>

#include <new>

#include "call_trace.h"
#include "window_system.h"

using namespace win32;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    size_t line = TRACE_BEGIN("RegisterClassExA",
        wc ? "{cbSize=" + std::to_string(wc->cbSize) + ", style=" + trace::hex(wc->style)
                + ", lpfnWndProc=" + trace::pointer((const void*)wc->lpfnWndProc) + ", cbClsExtra="
                + std::to_string(wc->cbClsExtra) + ", cbWndExtra=" + std::to_string(wc->cbWndExtra)
                + ", hInstance=" + trace::pointer(wc->hInstance) + ", hIcon="
                + trace::pointer(wc->hIcon) + ", hCursor=" + trace::pointer(wc->hCursor)
                + ", hbrBackground=" + trace::pointer(wc->hbrBackground)
                + ", lpszMenuName=" + trace::format(wc->lpszMenuName)
                + ", lpszClassName=" + trace::format(wc->lpszClassName)
                + ", hIconSm=" + trace::pointer(wc->hIconSm) + "}"
           : std::string("null"));
    ATOM atom = 0;
    WindowSystem& system = windowSystem();
    if (!system.failRegisterClass && wc && wc->cbSize == sizeof(WNDCLASSEXA) && wc->lpfnWndProc
        && wc->lpszClassName && *wc->lpszClassName
        && system.classes.find(wc->lpszClassName) == system.classes.end()) {
        try {
            system.classes[wc->lpszClassName] = WindowClass{wc->lpfnWndProc};
            atom = ATOM(0xC000 + system.classes.size());  // the range of registered classes
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    TRACE_RESULT(line, std::to_string(atom));
    return atom;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // One shared handle stands for each system cursor, as on Windows.
    static HICON__* const arrow = reinterpret_cast<HICON__*>(uintptr_t(0x10003));
    size_t line
        = TRACE_BEGIN("LoadCursorA", trace::pointer(instance), std::to_string(uintptr_t(name)));
    HCURSOR cursor = (!instance && name == IDC_ARROW) ? arrow : nullptr;
    TRACE_RESULT(line, cursor == arrow ? "arrow" : "null");
    return cursor;
}
