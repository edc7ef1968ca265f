// Each refusal of the window system, one row per check: what the call
// returns, the reason it names (compared by name through lastRefusal()),
// that it sets no last-error code it does not set today, and, for the calls
// that trace a result, the words their trace line gives after it. Faults a
// test injects and a window its own procedure refuses name no reason.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "call_trace.h"
#include "failing_allocator.h"
#include "host_fixture.h"
#include "window_refusal_reason.h"
#include "window_system_control.h"

namespace {

// What the rows' window procedure does; file-scope, since a window
// procedure takes nothing of its own. Reset before each row.
struct Procedure {
    LRESULT ncCreate = TRUE;  // WM_NCCREATE's answer
    LRESULT create = 0;  // WM_CREATE's answer
    bool failNextAllocationOnCreate = false;  // the backend's window, which comes next
    bool destroyAgainOnDestroy = false;
    BOOL destroyedAgain = TRUE;  // what that DestroyWindow answered
};

Procedure procedure;

LRESULT CALLBACK refusalsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: return procedure.ncCreate;
    case WM_CREATE:
        if (procedure.failNextAllocationOnCreate)
            allocation::failNth(1);
        return procedure.create;
    case WM_DESTROY:
        if (procedure.destroyAgainOnDestroy)
            procedure.destroyedAgain = DestroyWindow(window);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

const char* const CLASS_NAME = "Refusals";

struct Context {
    HWND window;  // a live window of CLASS_NAME, not shown
    HWND gone;  // a window of CLASS_NAME already destroyed
};

WNDCLASSEXA goodClass(const char* name = "Another")
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = refusalsProc;
    wc.lpszClassName = name;
    return wc;
}

HWND create(const char* className = CLASS_NAME, HWND parent = nullptr)
{
    return CreateWindowExA(
        0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, parent, nullptr, nullptr, nullptr);
}

uintptr_t result(HWND window)
{
    return reinterpret_cast<uintptr_t>(window);
}

const DWORD UNTOUCHED = 0x5EED;  // the last-error code before each row

struct Row {
    const char* name;
    uintptr_t (*call)(const Context&);
    uintptr_t returns;
    win32::Reason reason;
    // For a call that traces its result: how its line ends after the
    // arguments ("-> 0 (no class)").
    const char* traced = nullptr;
    DWORD lastError = UNTOUCHED;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

using win32::Reason;

const Row ROWS[] = {
    // RegisterClassExA: misuse, then the fault injected, then memory.
    {"RegisterClassExA of no class",
        [](const Context&) { return uintptr_t(RegisterClassExA(nullptr)); }, 0, Reason::NoClass,
        "-> 0 (no class)"},
    {"RegisterClassExA with cbSize short of a WNDCLASSEXA",
        [](const Context&) {
            WNDCLASSEXA wc = goodClass();
            wc.cbSize = sizeof(WNDCLASSEXA) - sizeof(HICON);  // without hIconSm
            return uintptr_t(RegisterClassExA(&wc));
        },
        0, Reason::WrongClassSize, "-> 0 (cbSize is not sizeof(WNDCLASSEXA))"},
    {"RegisterClassExA with no window procedure",
        [](const Context&) {
            WNDCLASSEXA wc = goodClass();
            wc.lpfnWndProc = nullptr;
            return uintptr_t(RegisterClassExA(&wc));
        },
        0, Reason::NoWindowProcedure, "-> 0 (no window procedure)"},
    {"RegisterClassExA with no class name",
        [](const Context&) {
            WNDCLASSEXA wc = goodClass(nullptr);
            return uintptr_t(RegisterClassExA(&wc));
        },
        0, Reason::NoClassName, "-> 0 (no class name)"},
    {"RegisterClassExA with an empty class name",
        [](const Context&) {
            WNDCLASSEXA wc = goodClass("");
            return uintptr_t(RegisterClassExA(&wc));
        },
        0, Reason::EmptyClassName, "-> 0 (an empty class name)"},
    {"RegisterClassExA of a class already registered",
        [](const Context&) {
            WNDCLASSEXA wc = goodClass(CLASS_NAME);
            return uintptr_t(RegisterClassExA(&wc));
        },
        0, Reason::ClassAlreadyRegistered, "-> 0 (class already registered)"},
    {"RegisterClassExA failing as injected",
        [](const Context&) {
            win32::failRegisterClass(true);
            WNDCLASSEXA wc = goodClass();
            return uintptr_t(RegisterClassExA(&wc));
        },
        0, Reason::None, "-> 0"},
    {"RegisterClassExA of no class while failing as injected",
        [](const Context&) {
            win32::failRegisterClass(true);
            return uintptr_t(RegisterClassExA(nullptr));
        },
        0, Reason::NoClass, "-> 0 (no class)"},
    // Untraced: the trace's own allocations come first.
    {"RegisterClassExA with no memory for the class",
        [](const Context&) {
            WNDCLASSEXA wc = goodClass();
            allocation::failNth(1);
            ATOM atom = RegisterClassExA(&wc);
            allocation::stop();
            return uintptr_t(atom);
        },
        0, Reason::NoMemoryForClass, nullptr, ERROR_NOT_ENOUGH_MEMORY},

    // CreateWindowExA: misuse, the fault injected, memory, the native
    // window, and the window's own procedure.
    {"CreateWindowExA of no class name", [](const Context&) { return result(create(nullptr)); }, 0,
        Reason::NoClassName, "-> null (no class name)"},
    {"CreateWindowExA of a class not registered",
        [](const Context&) { return result(create("Unregistered")); }, 0, Reason::NoSuchClass,
        "-> null (no such class)"},
    {"CreateWindowExA with a parent window",
        [](const Context& c) { return result(create(CLASS_NAME, c.window)); }, 0,
        Reason::ParentWindow, "-> null (a parent window)"},
    {"CreateWindowExA failing as injected",
        [](const Context&) {
            win32::failCreateWindow(true);
            return result(create());
        },
        0, Reason::None, "-> null"},
    {"CreateWindowExA with a parent window while failing as injected",
        [](const Context& c) {
            win32::failCreateWindow(true);
            return result(create(CLASS_NAME, c.window));
        },
        0, Reason::ParentWindow, "-> null (a parent window)"},
    {"CreateWindowExA with no memory for the window",
        [](const Context&) {
            allocation::failNth(1);
            HWND made = create();
            allocation::stop();
            return result(made);
        },
        0, Reason::NoMemoryForWindow, nullptr, ERROR_NOT_ENOUGH_MEMORY},
    {"CreateWindowExA with no memory for the native window",
        [](const Context&) {
            procedure.failNextAllocationOnCreate = true;
            HWND made = create();
            allocation::stop();
            return result(made);
        },
        0, Reason::NoNativeWindow, "-> null (the backend made no window)", ERROR_NOT_ENOUGH_MEMORY},
    {"CreateWindowExA refused by WM_NCCREATE",
        [](const Context&) {
            procedure.ncCreate = FALSE;
            return result(create());
        },
        0, Reason::None, "-> null"},
    {"CreateWindowExA refused by WM_CREATE",
        [](const Context&) {
            procedure.create = -1;
            return result(create());
        },
        0, Reason::None, "-> null"},

    // PeekMessageA: only the unfiltered form.
    {"PeekMessageA with no MSG",
        [](const Context&) { return uintptr_t(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE)); },
        0, Reason::NoMessagePointer, "-> 0 (no MSG)"},
    {"PeekMessageA with no MSG and a window filter",
        [](const Context& c) {
            return uintptr_t(PeekMessageA(nullptr, c.window, 0, 0, PM_REMOVE));
        },
        0, Reason::NoMessagePointer, "-> 0 (no MSG)"},
    {"PeekMessageA for one window",
        [](const Context& c) {
            MSG msg;
            return uintptr_t(PeekMessageA(&msg, c.window, 0, 0, PM_REMOVE));
        },
        0, Reason::WindowFilter, "-> 0 (a window filter)"},
    {"PeekMessageA from a first message",
        [](const Context&) {
            MSG msg;
            return uintptr_t(PeekMessageA(&msg, nullptr, WM_KEYDOWN, 0, PM_REMOVE));
        },
        0, Reason::MessageRangeFilter, "-> 0 (a message range filter)"},
    {"PeekMessageA up to a last message",
        [](const Context&) {
            MSG msg;
            return uintptr_t(PeekMessageA(&msg, nullptr, 0, WM_CHAR, PM_REMOVE));
        },
        0, Reason::MessageRangeFilter, "-> 0 (a message range filter)"},
    {"PeekMessageA of an empty queue",
        [](const Context&) {
            MSG msg;
            return uintptr_t(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        },
        0, Reason::None, "-> 0"},

    // PostMessageA.
    {"PostMessageA to a window destroyed",
        [](const Context& c) { return uintptr_t(PostMessageA(c.gone, WM_USER, 0, 0)); }, 0,
        Reason::NoSuchWindow},
    // The queue grows a block at a time: posted until a post needs memory.
    {"PostMessageA with no memory for the message",
        [](const Context&) {
            allocation::failNth(1);
            BOOL posted = TRUE;
            for (int i = 0; i < 1000 && posted; ++i)
                posted = PostMessageA(nullptr, WM_USER, WPARAM(i), 0);
            allocation::stop();
            return uintptr_t(posted);
        },
        0, Reason::NoMemoryForMessage, nullptr, ERROR_NOT_ENOUGH_MEMORY},

    // ShowWindow, DestroyWindow, GetClientRect.
    {"ShowWindow of a window destroyed",
        [](const Context& c) { return uintptr_t(ShowWindow(c.gone, SW_SHOWNORMAL)); }, 0,
        Reason::NoSuchWindow},
    // FALSE, since it was not visible: an answer that refuses nothing.
    {"ShowWindow of a window not yet shown",
        [](const Context& c) { return uintptr_t(ShowWindow(c.window, SW_SHOWNORMAL)); }, 0,
        Reason::None},
    {"DestroyWindow of a window destroyed",
        [](const Context& c) { return uintptr_t(DestroyWindow(c.gone)); }, 0, Reason::NoSuchWindow},
    {"DestroyWindow from the window's own WM_DESTROY",
        [](const Context& c) {
            procedure.destroyAgainOnDestroy = true;
            return DestroyWindow(c.window) ? uintptr_t(procedure.destroyedAgain) : uintptr_t(-1);
        },
        0, Reason::AlreadyBeingDestroyed},
    {"GetClientRect of a window destroyed",
        [](const Context& c) {
            RECT rect;
            return uintptr_t(GetClientRect(c.gone, &rect));
        },
        0, Reason::NoSuchWindow},
    {"GetClientRect of a window destroyed with no RECT",
        [](const Context& c) { return uintptr_t(GetClientRect(c.gone, nullptr)); }, 0,
        Reason::NoSuchWindow},
    {"GetClientRect with no RECT",
        [](const Context& c) { return uintptr_t(GetClientRect(c.window, nullptr)); }, 0,
        Reason::NoRectangle},
};

class WindowSystemRefusal : public HostTest, public ::testing::WithParamInterface<Row> { };

TEST_P(WindowSystemRefusal, AnswersWithTheRowsResultAndReason)
{
    const Row& row = GetParam();
    procedure = Procedure{};
    WNDCLASSEXA wc = goodClass(CLASS_NAME);
    ASSERT_NE(RegisterClassExA(&wc), 0);
    Context c{create(), create()};
    ASSERT_NE(c.window, nullptr);
    ASSERT_TRUE(DestroyWindow(c.gone));
    // A stale reason from the set-up, or from a row before, cannot pass a row.
    win32::forgetRefusals();
    SetLastError(UNTOUCHED);
    if (row.traced)
        trace::start();
    uintptr_t returned = row.call(c);
    std::vector<std::string> calls = trace::stop();
    EXPECT_EQ(returned, row.returns);
    EXPECT_STREQ(win32::reasonName(win32::lastRefusal()), win32::reasonName(row.reason));
    EXPECT_EQ(GetLastError(), row.lastError);
    if (row.traced) {
        // The row's call: the first line that starts with the row's first word.
        std::string call = std::string(row.name).substr(0, std::string(row.name).find(' ')) + "(";
        std::string line;
        for (const std::string& traced : calls)
            if (traced.rfind(call, 0) == 0) {
                line = traced;
                break;
            }
        std::string ending = std::string(") ") + row.traced;
        ASSERT_GE(line.size(), ending.size()) << "no line of " << call << " in the trace";
        EXPECT_EQ(line.substr(line.size() - ending.size()), ending) << line;
    }
}

std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowSystemRefusal, ::testing::ValuesIn(ROWS), rowName);

// Every reason of the window system has a row above, so that a check added
// without one, or one that no call can meet any more, shows.
TEST(WindowSystemRefusalTable, HasARowForEveryReason)
{
    std::vector<bool> covered(size_t(Reason::Count), false);
    for (const Row& row : ROWS)
        covered[size_t(row.reason)] = true;
    for (size_t i = 0; i < covered.size(); ++i)
        EXPECT_TRUE(covered[i]) << "no row for " << win32::reasonName(Reason(i));
}

// A reset forgets the latest refusal, as forgetRefusals() does.
TEST_F(HostTest, ResettingTheWindowSystemForgetsItsLatestRefusal)
{
    ASSERT_FALSE(GetClientRect(nullptr, nullptr));
    ASSERT_STREQ(win32::reasonName(win32::lastRefusal()), "NoSuchWindow");
    win32::resetWindowSystem();
    EXPECT_STREQ(win32::reasonName(win32::lastRefusal()), "None");
}

}  // namespace
