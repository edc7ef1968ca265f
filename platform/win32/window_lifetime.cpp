// Windows from creation to destruction: showing them and their client area.
#include <windows.h>

#include <algorithm>
#include <new>

#include "call_trace.h"
#include "window_refusal.h"
#include "window_events.h"
#include "window_system.h"

using namespace win32;

namespace {

void clientFromOuter(WindowRecord& w)
{
    w.clientWidth = std::max(0, int(w.outer.right - w.outer.left) - 2 * FRAME_WIDTH);
    w.clientHeight
        = std::max(0, int(w.outer.bottom - w.outer.top) - CAPTION_HEIGHT - 2 * FRAME_WIDTH);
}

RECT clientOnScreen(const WindowRecord& w)
{
    LONG left = w.outer.left + FRAME_WIDTH, top = w.outer.top + FRAME_WIDTH + CAPTION_HEIGHT;
    return RECT{left, top, left + w.clientWidth, top + w.clientHeight};
}

LRESULT callProcedure(WindowRecord* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    return w->procedure(w->handle, message, wParam, lParam);
}

// Misuse first, then the fault a test injected; memory, the native window
// and the window procedure's own answer come later, in the call.
Refusal creationRefusal(LPCSTR className, HWND parent, const WindowSystem& system)
{
    if (!className)
        return refuse(Reason::NoClassName);
    if (system.classes.find(className) == system.classes.end())
        return refuse(Reason::NoSuchClass);
    if (parent)
        return refuse(Reason::ParentWindow);
    if (system.failCreateWindow)
        return injectedFault();
    return {};
}

}  // namespace

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    size_t line = TRACE_BEGIN("CreateWindowExA", trace::hex(exStyle), className, windowName,
        trace::hex(style), x, y, width, height, formatWindow(parent), trace::pointer(menu),
        trace::pointer(instance), trace::pointer(param));
    WindowSystem& system = windowSystem();
    if (Refusal refusal = creationRefusal(className, parent, system)) {
        answer(line, "null", refusal);
        return nullptr;
    }
    WNDPROC procedure = system.classes.find(className)->second.procedure;

    unsigned serial = system.windowsCreated + 1;
    // Handles never come back within a run, so a stale one finds nothing.
    HWND handle = reinterpret_cast<HWND>(uintptr_t(0x10000) + serial * 4);
    WindowRecord* w;
    try {
        auto record = std::make_unique<WindowRecord>();
        w = record.get();
        w->title = windowName ? windowName : "";
        system.windows[handle] = std::move(record);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        answer(line, "null", refuse(Reason::NoMemoryForWindow));
        return nullptr;
    }
    system.windowsCreated = serial;
    w->handle = handle;
    w->serial = serial;
    w->procedure = procedure;
    x = std::clamp(x, -MAX_WINDOW_POSITION, MAX_WINDOW_POSITION);
    y = std::clamp(y, -MAX_WINDOW_POSITION, MAX_WINDOW_POSITION);
    w->outer = RECT{x, y, x + clampedExtent(width), y + clampedExtent(height)};
    clientFromOuter(*w);

    // As on Windows, the procedure sees the window before CreateWindowExA
    // returns, and may refuse it.
    CREATESTRUCTA create = {param, instance, menu, parent, height, width, y, x, LONG(style),
        windowName, className, exStyle};
    bool accepted = callProcedure(w, WM_NCCREATE, 0, LPARAM(&create)) != 0;
    // The stand-in's own refusal here is a native window the backend could
    // not make; a window its procedure refused is the program's own answer,
    // with no reason of the stand-in's.
    Refusal refusal;
    // A window its WM_NCCREATE destroyed but accepted comes back as its
    // (dead) handle, as on Windows; one its WM_CREATE destroyed, as null.
    if (accepted && findWindow(handle)) {
        accepted = callProcedure(w, WM_CREATE, 0, LPARAM(&create)) != -1 && findWindow(handle);
        if (accepted) {
            w->native = windowBackend().createWindow(handle, w->title.c_str(), clientOnScreen(*w));
            accepted = w->native != nullptr;
            if (!accepted)
                refusal = refuse(Reason::NoNativeWindow);
        }
        // Shown from its own creation messages: it is shown now.
        if (accepted && w->visible)
            w->native->show(w->minimized);
    }
    if (!accepted) {
        if (findWindow(handle))
            DestroyWindow(handle);
        answer(line, "null", refusal);
        return nullptr;
    }
    TRACE_RESULT(line, formatWindow(handle));
    return handle;
}

BOOL WINAPI ShowWindow(HWND window, int command)
{
    TRACE_CALL("ShowWindow", formatWindow(window), command);
    WindowRecord* w = findWindow(window);
    if (!w)
        return refused(FALSE, Reason::NoSuchWindow);
    BOOL wasVisible = w->visible;
    switch (command) {
    case SW_HIDE: w->visible = false; return wasVisible;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        w->visible = true;
        // No native window yet, from its creation messages, or none any
        // more, from its destruction: the record alone changes.
        if (w->native)
            w->native->show(true);
        if (!w->minimized)
            reportMinimized(window);
        return wasVisible;
    default:
        w->visible = true;
        if (w->native)
            w->native->show(false);
        if (w->minimized)
            reportRestored(window);
        return wasVisible;
    }
}

BOOL WINAPI DestroyWindow(HWND window)
{
    TRACE_CALL("DestroyWindow", formatWindow(window));
    WindowRecord* w = findWindow(window);
    if (!w)
        return refused(FALSE, Reason::NoSuchWindow);
    if (w->destroying)
        return refused(FALSE, Reason::AlreadyBeingDestroyed);
    // A DestroyWindow from the window's own WM_DESTROY finds it on its way
    // out and does nothing. As on Windows, the window leaves the screen
    // before its procedure sees WM_DESTROY.
    w->destroying = true;
    w->native.reset();
    callProcedure(w, WM_DESTROY, 0, 0);
    callProcedure(w, WM_NCDESTROY, 0, 0);
    WindowSystem& system = windowSystem();
    // Messages still queued for the window die with it, as on Windows.
    auto& queue = system.queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                    [window](const MSG& m) { return m.hwnd == window; }),
        queue.end());
    system.windows.erase(window);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window)
{
    return findWindow(window) != nullptr;
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect)
{
    WindowRecord* w = findWindow(window);
    if (!w)
        return refused(FALSE, Reason::NoSuchWindow);
    if (!rect)
        return refused(FALSE, Reason::NoRectangle);
    *rect = RECT{0, 0, w->minimized ? 0 : w->clientWidth, w->minimized ? 0 : w->clientHeight};
    return TRUE;
}
