// A backend with no screen: presented frames are kept for tests, and input
// comes from a script keyed to frame numbers. Linked only into tests.
#include <algorithm>
#include <map>
#include <new>

#include "frame_pacer.h"
#include "headless_control.h"
#include "window_backend.h"
#include "window_events.h"

namespace headless {
namespace {

const int REFRESH_RATE = 60;

// The display's clock: it stands still but for the waits for a retrace.
class DisplayClock final : public pacing::PacingClock {
public:
    time_point now() override { return now_; }
    void sleepUntil(time_point deadline) override { now_ = std::max(now_, deadline); }
    void restart() { now_ = time_point{}; }

private:
    time_point now_{};
};

// The display outlives reset(), which starts its clock and its pacing again:
// the pacer holds on to the clock.
struct Display {
    DisplayClock clock;
    pacing::FramePacer pacer{clock};
};

Display& display()
{
    static Display d;
    return d;
}

struct State {
    std::multimap<unsigned, ScriptedEvent> script;  // by the frame it comes before
    HWND scripted = nullptr;  // the window the script acts on: the newest one
    Shown scriptedShown = Shown::NotYet;
    unsigned presented = 0;
    Frame last;
    std::function<void(unsigned, const Frame&)> observer;
    // The picture last.pixels shows, as its writer named it (0: unknown),
    // and the window it was presented to.
    uint64_t shownStamp = 0;
    HWND shownWindow = nullptr;
    bool keepClientImage = true;
    bool redrawWholeBeside = false;
};

State& state()
{
    static State s;
    return s;
}

class HeadlessWindow : public win32::NativeWindow {
public:
    explicit HeadlessWindow(HWND owner)
        : owner_(owner)
    {
        state().scripted = owner;
        state().scriptedShown = Shown::NotYet;
    }

    ~HeadlessWindow() override
    {
        if (state().scripted == owner_)
            state().scripted = nullptr;
    }

    void show(bool minimized) override
    {
        if (state().scripted == owner_)
            state().scriptedShown = minimized ? Shown::Minimized : Shown::Normally;
    }

    bool present(win32::PresentedFrame& frame, int clientWidth, int clientHeight) override
    {
        State& s = state();
        display().pacer.beforePresent(
            frame.waitsForVerticalSync(), clientWidth, clientHeight, REFRESH_RATE);
        if (clientWidth <= 0 || clientHeight <= 0) {
            ++s.presented;
            return true;
        }
        Frame& out = s.last;
        const size_t size = size_t(clientWidth) * size_t(clientHeight);
        // Whatever needs memory comes first, so that a frame that cannot be
        // had leaves the last one shown and the back buffer as they were:
        // images of a new size are made aside and taken once written.
        std::vector<uint32_t> resized, wholeResized;
        try {
            if (out.pixels.size() != size)
                resized.resize(size);
            if (s.redrawWholeBeside && out.wholeRedraw.size() != size)
                wholeResized.resize(size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The client image shows its last picture only while it keeps its
        // size and shows this window.
        const bool known = s.keepClientImage && out.width == clientWidth
            && out.height == clientHeight && s.shownWindow == owner_;
        uint32_t* image = resized.empty() ? out.pixels.data() : resized.data();
        const std::optional<win32::PresentedFrame::Written> written = frame.writeInto(
            image, size_t(clientWidth), clientWidth, clientHeight, known ? s.shownStamp : 0);
        if (!written)
            return false;
        ++s.presented;
        if (!resized.empty())
            out.pixels.swap(resized);
        if (!wholeResized.empty())
            out.wholeRedraw.swap(wholeResized);
        s.shownWindow = owner_;
        out.width = clientWidth;
        out.height = clientHeight;
        out.shownAt = display().clock.now().time_since_epoch();
        out.written = written->pixels;
        s.shownStamp = written->stamp;
        if (s.redrawWholeBeside) {
            // What the client would show had the frame been written whole;
            // where the two agree, it now shows this picture. The sizes are
            // planned already, so this write needs no memory.
            const std::optional<win32::PresentedFrame::Written> whole = frame.writeInto(
                out.wholeRedraw.data(), size_t(clientWidth), clientWidth, clientHeight, 0);
            s.shownStamp = whole ? whole->stamp : 0;
        }
        if (s.observer)
            s.observer(s.presented, out);
        return true;
    }

private:
    HWND owner_;
};

std::unique_ptr<win32::NativeWindow> createWindow(HWND owner, const char*, const RECT&)
{
    try {
        return std::make_unique<HeadlessWindow>(owner);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

void deliver(HWND window, const ScriptedEvent& e)
{
    switch (e.kind) {
    case ScriptedEvent::Message: win32::reportInput(window, e.message, e.wParam, e.lParam); break;
    case ScriptedEvent::Resize:
        // A window's pixels do not outlive a resize.
        state().shownStamp = 0;
        win32::reportClientResized(window, e.width, e.height);
        break;
    case ScriptedEvent::Minimize: win32::reportMinimized(window); break;
    case ScriptedEvent::Restore:
        // A window shown again is drawn again whole.
        state().shownStamp = 0;
        win32::reportRestored(window);
        break;
    case ScriptedEvent::Close: win32::reportCloseRequested(window); break;
    }
}

void pumpEvents(unsigned pass)
{
    State& s = state();
    HWND window = s.scripted;
    if (!window)
        return;
    // Frames are counted by the loop's passes, so that a script goes on
    // while frames fail or the window shows nothing. Each due event is
    // taken off the script before it is delivered, since delivering may
    // re-enter; one at a time, so that pumping allocates nothing.
    while (!s.script.empty() && s.script.begin()->first <= pass) {
        ScriptedEvent e = s.script.begin()->second;
        s.script.erase(s.script.begin());
        deliver(window, e);
    }
}

}  // namespace

void beforeFrame(unsigned frame, const ScriptedEvent& event)
{
    state().script.emplace(frame, event);
}

void postBeforeFrame(unsigned frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScriptedEvent e{ScriptedEvent::Message};
    e.message = message;
    e.wParam = wParam;
    e.lParam = lParam;
    beforeFrame(frame, e);
}

void resizeBeforeFrame(unsigned frame, int width, int height)
{
    ScriptedEvent e{ScriptedEvent::Resize};
    e.width = width;
    e.height = height;
    beforeFrame(frame, e);
}

void closeAfterFrame(unsigned frame)
{
    beforeFrame(frame + 1, ScriptedEvent{ScriptedEvent::Close});
}

unsigned presentedFrames()
{
    return state().presented;
}

const Frame& lastFrame()
{
    return state().last;
}

void onPresent(std::function<void(unsigned, const Frame&)> observer)
{
    state().observer = std::move(observer);
}

Shown newestShown()
{
    return state().scriptedShown;
}

void keepClientImage(bool keep)
{
    state().keepClientImage = keep;
}

void redrawWholeBeside(bool redraw)
{
    state().redrawWholeBeside = redraw;
}

void reset()
{
    // Windows outlive this: they belong to the window system.
    HWND scripted = state().scripted;
    state() = State{};
    state().scripted = scripted;
    display().clock.restart();
    display().pacer.restart();
}

}  // namespace headless

namespace win32 {

const WindowBackend& windowBackend()
{
    static const WindowBackend backend{headless::createWindow, headless::pumpEvents};
    return backend;
}

}  // namespace win32
