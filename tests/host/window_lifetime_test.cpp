// A window procedure that calls back into the window system from its own
// creation and destruction messages: ShowWindow from each of them, and a
// window that destroys itself while it is being created.
#include <gtest/gtest.h>
#include <windows.h>

#include "host_fixture.h"

namespace {

// What the procedure does, and on which message; file-scope, since a
// window procedure takes nothing of its own.
struct Reentry {
    UINT message = 0;
    int command = SW_SHOWNORMAL;  // for ShowWindow
    bool destroy = false;  // DestroyWindow instead of ShowWindow
    LRESULT result = 0;  // answered instead of the default, when destroying
    // What it saw.
    bool called = false;
    BOOL shownBefore = TRUE;  // ShowWindow's result
    BOOL intactAfter = FALSE;  // IsWindow once ShowWindow has returned
};

Reentry reentry;

LRESULT CALLBACK reenteringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == reentry.message && !reentry.called) {
        reentry.called = true;
        if (reentry.destroy) {
            DestroyWindow(window);
            return reentry.result;
        }
        reentry.shownBefore = ShowWindow(window, reentry.command);
        reentry.intactAfter = IsWindow(window);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

namespace headless {
void PrintTo(Shown shown, std::ostream* out)
{
    *out << (shown == Shown::NotYet    ? "not yet"
            : shown == Shown::Normally ? "normally"
                                       : "minimised");
}
}  // namespace headless

namespace {

class WindowLifetime : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        reentry = Reentry{};
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = reenteringProc;
        wc.lpszClassName = "Reentering";
        ASSERT_TRUE(RegisterClassExA(&wc));
    }

    static HWND create()
    {
        return CreateWindowExA(0, "Reentering", "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
            nullptr, nullptr, nullptr);
    }
};

struct ShowFrom {
    const char* name;
    UINT message;
    int command;
};

void PrintTo(const ShowFrom& row, std::ostream* out)
{
    *out << row.name;
}

class ShowWindowFromItsOwnMessage : public WindowLifetime,
                                    public ::testing::WithParamInterface<ShowFrom> { };

// The record changes as for any window; the native window follows once it
// exists, and is left alone while the window goes.
TEST_P(ShowWindowFromItsOwnMessage, ChangesTheRecordAndLeavesTheWindowIntact)
{
    const ShowFrom& row = GetParam();
    reentry.message = row.message;
    reentry.command = row.command;
    bool minimize = row.command == SW_SHOWMINIMIZED;
    bool creating = row.message == WM_NCCREATE || row.message == WM_CREATE;

    HWND window = create();
    ASSERT_NE(window, nullptr);
    if (creating) {
        ASSERT_TRUE(reentry.called);
        EXPECT_FALSE(reentry.shownBefore) << "it was not visible before";
        EXPECT_TRUE(reentry.intactAfter);
        EXPECT_EQ(headless::newestShown(),
            minimize ? headless::Shown::Minimized : headless::Shown::Normally);
        // A minimised window has no client area; the next ShowWindow says
        // it was visible.
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right == 0, minimize);
        EXPECT_TRUE(ShowWindow(window, SW_SHOWNORMAL));
        EXPECT_TRUE(DestroyWindow(window));
    } else {
        EXPECT_TRUE(DestroyWindow(window));
        ASSERT_TRUE(reentry.called);
        EXPECT_FALSE(reentry.shownBefore);
        EXPECT_TRUE(reentry.intactAfter) << "the window went before its destruction was over";
        EXPECT_EQ(headless::newestShown(), headless::Shown::NotYet)
            << "the native window was shown while the window went";
    }
    EXPECT_FALSE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(EachCreationAndDestructionMessage, ShowWindowFromItsOwnMessage,
    ::testing::Values(ShowFrom{"NcCreateShows", WM_NCCREATE, SW_SHOWNORMAL},
        ShowFrom{"NcCreateMinimizes", WM_NCCREATE, SW_SHOWMINIMIZED},
        ShowFrom{"CreateShows", WM_CREATE, SW_SHOWNORMAL},
        ShowFrom{"CreateMinimizes", WM_CREATE, SW_SHOWMINIMIZED},
        ShowFrom{"DestroyShows", WM_DESTROY, SW_SHOWNORMAL},
        ShowFrom{"DestroyMinimizes", WM_DESTROY, SW_SHOWMINIMIZED},
        ShowFrom{"NcDestroyShows", WM_NCDESTROY, SW_SHOWNORMAL},
        ShowFrom{"NcDestroyMinimizes", WM_NCDESTROY, SW_SHOWMINIMIZED}),
    [](const auto& info) { return std::string(info.param.name); });

// Destroyed in WM_CREATE, which then returns 0: no window, and null. Destroyed
// in WM_NCCREATE, which accepts it: its handle, dead, as Windows returns it.
TEST_F(WindowLifetime, DestroyedWhileBeingCreated)
{
    struct Row {
        UINT message;
        LRESULT result;
        bool handleReturned;
    };
    for (Row row : {Row{WM_CREATE, 0, false}, Row{WM_NCCREATE, TRUE, true}}) {
        SCOPED_TRACE(row.message == WM_CREATE ? "WM_CREATE" : "WM_NCCREATE");
        reentry = Reentry{};
        reentry.message = row.message;
        reentry.destroy = true;
        reentry.result = row.result;
        HWND window = create();
        EXPECT_TRUE(reentry.called);
        EXPECT_EQ(window != nullptr, row.handleReturned);
        EXPECT_FALSE(IsWindow(window));
    }
}

}  // namespace
