// The page's backend: each window is a frame in the page, with a caption, a
// close button and a drag handle, whose canvas is the client area. A
// presented frame is written at the canvas's size and put into it; then the
// browser has its turn, until the display's next frame unless the device
// presents immediately.
#include <windows.h>

#include <map>
#include <new>
#include <vector>

#include "page.h"
#include "page_turn.h"
#include "window_backend.h"
#include "window_events.h"

namespace {

// A queue that stays empty this long gives the browser its turn too, so
// that a program that never presents still lets the page close it.
const double LONGEST_WITHOUT_A_TURN_MS = 50;

std::map<int, HWND>& owners()
{
    // Never destroyed: windows still open when the program ends go with
    // the window system, after statics made later.
    static auto* owners = new std::map<int, HWND>;
    return *owners;
}

class PageWindow : public win32::NativeWindow {
public:
    PageWindow(HWND owner, int id)
        : id_(id)
    {
        owners()[id_] = owner;
    }

    ~PageWindow() override
    {
        owners().erase(id_);
        quorvell_page_close_window(id_);
    }

    void show(bool) override
    {
        // A page cannot minimise itself: the frame is shown either way.
        quorvell_page_show_window(id_);
    }

    bool present(win32::PresentedFrame& frame, int clientWidth, int clientHeight) override
    {
        bool shown = clientWidth > 0 && clientHeight > 0;
        if (shown) {
            if (!writeRgba(frame, clientWidth, clientHeight))
                return false;
            quorvell_page_put_frame(
                id_, reinterpret_cast<const uint8_t*>(rgba_.data()), clientWidth, clientHeight);
        } else {
            quorvell_page_skip_frame(id_);
        }
        // A hidden page or window waits for the display too, which shows
        // nothing until the page is shown again: no frames nobody sees.
        bool paced = (frame.waitsForVerticalSync() && !quorvell_page_unpaced()) || !shown
            || quorvell_page_hidden();
        page::takeTurn(paced ? page::Turn::untilDisplay : page::Turn::atOnce);
        return true;
    }

private:
    // The frame at the client area's size, in the canvas's byte order
    // (R, G, B, A): the one place that reads the frame. False, with nothing
    // changed, where there was no memory for it.
    bool writeRgba(win32::PresentedFrame& frame, int width, int height)
    {
        size_t count = size_t(width) * size_t(height);
        try {
            if (rgba_.size() != count)
                std::vector<uint32_t>(count).swap(rgba_);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The canvas's copy is turned into its own byte order below, so
        // nothing here says what it shows: the frame is written whole.
        if (!frame.writeInto(rgba_.data(), size_t(width), width, height, 0))
            return false;
        // 0x00RRGGBB is B, G, R, 0 in memory; the canvas takes R, G, B, A.
        for (uint32_t& p : rgba_)
            p = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        return true;
    }

    int id_;
    std::vector<uint32_t> rgba_;
};

std::unique_ptr<win32::NativeWindow> createWindow(HWND owner, const char* title, const RECT& client)
{
    int id = quorvell_page_open_window(
        title, client.left, client.top, client.right - client.left, client.bottom - client.top);
    if (id == 0) {
        // What the person is told, as for any other set-up failure.
        MessageBoxA(nullptr,
            "Quorvell cannot start: this browser gives the page no 2D canvas to draw in.\n\n"
            "Canvas drawing may be turned off in the browser's settings or by an extension.",
            title, MB_OK | MB_ICONERROR);
        return nullptr;
    }
    try {
        return std::make_unique<PageWindow>(owner, id);
    } catch (const std::bad_alloc&) {
        quorvell_page_close_window(id);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

void pumpEvents(unsigned)
{
    int id = 0, width = 0, height = 0;
    while (int kind = quorvell_page_next_event(&id, &width, &height)) {
        auto owner = owners().find(id);
        if (owner == owners().end())
            continue;
        HWND window = owner->second;
        switch (kind) {
        case PAGE_CLOSE: win32::reportCloseRequested(window); break;
        case PAGE_RESIZE: win32::reportClientResized(window, width, height); break;
        case PAGE_HIDDEN: win32::reportMinimized(window); break;
        case PAGE_SHOWN: win32::reportRestored(window); break;
        default: break;
        }
    }
    if (page::sinceLastTurn() > LONGEST_WITHOUT_A_TURN_MS)
        page::takeTurn(page::Turn::atOnce);
}

}  // namespace

namespace win32 {

const WindowBackend& windowBackend()
{
    static const WindowBackend backend{createWindow, pumpEvents};
    return backend;
}

}  // namespace win32
