// The thread's message queue: posting, retrieving, translating, dispatching.
#include <windows.h>

#include <new>

#include "call_trace.h"
#include "window_refusal.h"
#include "window_system.h"

using namespace win32;

namespace {

std::string formatMessage(const MSG& m)
{
    return "{" + formatWindow(m.hwnd) + ", " + trace::hex(m.message) + ", "
        + std::to_string(m.wParam) + ", " + std::to_string(m.lParam) + "}";
}

// The character a key gives with no modifier held, or 0 for keys that give none.
unsigned characterOf(WPARAM key)
{
    // Letter key codes are the ASCII capitals, so key 0x41 ('A') gives 0x61 ('a'). Shift and Caps
    // Lock are not consulted.
    if (key >= 'A' && key <= 'Z')
        return unsigned(key - 'A' + 'a');
    // These keys' codes equal their characters: VK_RETURN is 0x0D, a carriage return.
    if ((key >= '0' && key <= '9') || key == VK_SPACE || key == VK_RETURN || key == VK_ESCAPE
        || key == VK_BACK || key == VK_TAB)
        return unsigned(key);
    return 0;
}

// Only the unfiltered form is provided: the program asks for nothing else.
Refusal peekRefusal(const MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return refuse(Reason::NoMessagePointer);
    if (window)
        return refuse(Reason::WindowFilter);
    if (filterMin || filterMax)
        return refuse(Reason::MessageRangeFilter);
    return {};
}

}  // namespace

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TRACE_CALL("PostMessageA", formatWindow(window), trace::hex(message), wParam, lParam);
    // A null window skips the lookup and its message is queued all the same; only a non-null
    // handle must name a known window.
    if (window && !findWindow(window))
        return refused(FALSE, Reason::NoSuchWindow);
    try {
        windowSystem().queue.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return refused(FALSE, Reason::NoMemoryForMessage);
    }
    return TRUE;
}

VOID WINAPI PostQuitMessage(int exitCode)
{
    TRACE_CALL("PostQuitMessage", exitCode);
    // Not queued: WM_QUIT is made up once the queue has nothing else.
    windowSystem().quitPosted = true;
    // A flag and one code, not a count: a second call before WM_QUIT is taken replaces the code,
    // and still only one WM_QUIT comes out.
    windowSystem().quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    size_t line = TRACE_BEGIN(
        "PeekMessageA", trace::pointer(msg), formatWindow(window), filterMin, filterMax, remove);
    WindowSystem& system = windowSystem();
    // Runs before the arguments are checked, so even a refused peek pumps events, and before the
    // queue is read, so a message queued by the pump can be returned by this same call. The number
    // passed starts at 1 and rises only after a peek that finds nothing.
    windowBackend().pumpEvents(system.completedDrains + 1);
    if (Refusal refusal = peekRefusal(msg, window, filterMin, filterMax)) {
        answer(line, "0", refusal);
        return FALSE;
    }
    // Queued messages go first: one posted after PostQuitMessage is still retrieved before
    // WM_QUIT.
    if (!system.queue.empty()) {
        *msg = system.queue.front();
        if (remove & PM_REMOVE)
            system.queue.pop_front();
    } else if (system.quitPosted) {
        *msg = MSG{nullptr, WM_QUIT, WPARAM(system.quitCode), 0, 0, {0, 0}};
        // Without PM_REMOVE the flag stays up and the next peek that finds the queue empty gives
        // WM_QUIT again.
        if (remove & PM_REMOVE)
            system.quitPosted = false;
    } else {
        ++system.completedDrains;
        TRACE_RESULT(line, "0");
        return FALSE;
    }
    TRACE_RESULT(line, "1 " + formatMessage(*msg));
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    TRACE_CALL("TranslateMessage", msg ? formatMessage(*msg) : std::string("null"));
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    unsigned character = characterOf(msg->wParam);
    if (!character)
        return FALSE;
    // The character comes next, ahead of anything posted later.
    UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    try {
        // With the key-down already removed and its key-up waiting, the queue becomes WM_CHAR,
        // WM_KEYUP. A key-down only peeked at would end up behind its own character.
        windowSystem().queue.push_front(
            MSG{msg->hwnd, charMessage, WPARAM(character), msg->lParam, 0, {0, 0}});
    } catch (const std::bad_alloc&) {
        return FALSE;  // the key goes without its character
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    size_t line = TRACE_BEGIN("DispatchMessageA", msg ? formatMessage(*msg) : std::string("null"));
    // Looked up at dispatch, not at posting: a message whose window is no longer found calls no
    // procedure and gives 0.
    WindowRecord* w = msg ? findWindow(msg->hwnd) : nullptr;
    LRESULT result = w ? w->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
    TRACE_RESULT(line, std::to_string(result));
    return result;
}
