// Window classes and the system cursor.
#include <windows.h>

#include <new>

#include "call_trace.h"
#include "window_refusal.h"
#include "window_system.h"

using namespace win32;

namespace {

// Misuse first, then the fault a test injected; memory comes last, in the call.
Refusal classRefusal(const WNDCLASSEXA* wc, const WindowSystem& system)
{
    // The order matters: wc is tested before its fields are read, and the name's pointer before
    // its first character.
    if (!wc)
        return refuse(Reason::NoClass);
    if (wc->cbSize != sizeof(WNDCLASSEXA))
        return refuse(Reason::WrongClassSize);
    if (!wc->lpfnWndProc)
        return refuse(Reason::NoWindowProcedure);
    if (!wc->lpszClassName)
        return refuse(Reason::NoClassName);
    if (!*wc->lpszClassName)
        return refuse(Reason::EmptyClassName);
    // Refusing a duplicate here keeps the assignment in RegisterClassExA from replacing the
    // procedure of a class already in the map.
    if (system.classes.find(wc->lpszClassName) != system.classes.end())
        return refuse(Reason::ClassAlreadyRegistered);
    if (system.failRegisterClass)
        return injectedFault();
    // An empty Refusal tests false, which lets the registration go on.
    return {};
}

}  // namespace

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    // The arguments are recorded before classRefusal has run, so wc may still be null here.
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
    WindowSystem& system = windowSystem();
    if (Refusal refusal = classRefusal(wc, system)) {
        answer(line, "0", refusal);
        return 0;
    }
    ATOM atom;
    try {
        // Of the whole structure only the procedure is kept, under the class name; CreateWindowExA
        // looks it up there for each new window.
        system.classes[wc->lpszClassName] = WindowClass{wc->lpfnWndProc};
        // Counted after the insertion, so the first class in an empty map gets 0xC001, traced as
        // 49153.
        atom = ATOM(0xC000 + system.classes.size());  // the range of registered classes
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        answer(line, "0", refuse(Reason::NoMemoryForClass));
        return 0;
    }
    TRACE_RESULT(line, std::to_string(atom));
    return atom;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // One shared handle stands for each system cursor, as on Windows.
    static HICON__* const arrow = reinterpret_cast<HICON__*>(uintptr_t(0x10003));
    // The name may be a resource number carried in a pointer, as IDC_ARROW is, so it is traced as
    // a number and never read as text.
    size_t line
        = TRACE_BEGIN("LoadCursorA", trace::pointer(instance), std::to_string(uintptr_t(name)));
    // Only the system arrow, asked for with a null instance, yields a handle; any other request
    // returns null.
    HCURSOR cursor = (!instance && name == IDC_ARROW) ? arrow : nullptr;
    TRACE_RESULT(line, cursor == arrow ? "arrow" : "null");
    return cursor;
}
