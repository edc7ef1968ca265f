// A backend with no screen: presented frames are kept for tests, and input
// comes from a script keyed to frame numbers. Linked only into tests.
#include <algorithm>
#include <map>

#include "headless_control.h"
#include "nearest_stretch.h"
#include "window_backend.h"
#include "window_events.h"

namespace headless {
namespace {

struct State {
    std::multimap<unsigned, ScriptedEvent> script;  // by the frame it comes before
    HWND scripted = nullptr;  // the window the script acts on: the newest one
    unsigned presented = 0;
    Frame last;
    std::function<void(unsigned, const Frame&)> observer;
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
    }

    ~HeadlessWindow() override
    {
        if (state().scripted == owner_)
            state().scripted = nullptr;
    }

    void show(bool) override { }

    void present(win32::BackBuffer& frame, int clientWidth, int clientHeight) override
    {
        State& s = state();
        ++s.presented;
        if (clientWidth <= 0 || clientHeight <= 0)
            return;
        Frame& out = s.last;
        out.width = clientWidth;
        out.height = clientHeight;
        out.waitedForVerticalSync = frame.waitForVerticalSync;
        if (clientWidth == frame.width && clientHeight == frame.height && frame.discard) {
            // Nothing to stretch, and nothing the device must keep: the back
            // buffer becomes the frame shown. The device goes on drawing into
            // the storage it gets back, by its own width and height, so that
            // storage is first given the back buffer's size.
            out.pixels.resize(frame.pixels.size());
            std::swap(out.pixels, frame.pixels);
        } else if (clientWidth == frame.width && clientHeight == frame.height) {
            // A copy or flip chain keeps its back buffer: show a copy.
            out.pixels.assign(frame.pixels.begin(), frame.pixels.end());
        } else {
            out.pixels.resize(size_t(clientWidth) * size_t(clientHeight));
            stretch_.apply(PixelRect{frame.pixels.data(), frame.width, frame.height},
                out.pixels.data(), clientWidth, clientHeight);
        }
        if (s.observer)
            s.observer(s.presented, out);
    }

private:
    HWND owner_;
    NearestStretch stretch_;
};

std::unique_ptr<win32::NativeWindow> createWindow(HWND owner, const char*, const RECT&)
{
    return std::make_unique<HeadlessWindow>(owner);
}

void deliver(HWND window, const ScriptedEvent& e)
{
    switch (e.kind) {
    case ScriptedEvent::Message: win32::reportInput(window, e.message, e.wParam, e.lParam); break;
    case ScriptedEvent::Resize: win32::reportClientResized(window, e.width, e.height); break;
    case ScriptedEvent::Minimize: win32::reportMinimized(window); break;
    case ScriptedEvent::Restore: win32::reportRestored(window); break;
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
    // while frames fail or the window shows nothing.
    auto end = s.script.upper_bound(pass);
    // Take the due events off the script first: delivering may re-enter.
    std::vector<ScriptedEvent> due;
    for (auto it = s.script.begin(); it != end; ++it)
        due.push_back(it->second);
    s.script.erase(s.script.begin(), end);
    for (const ScriptedEvent& e : due)
        deliver(window, e);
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

void reset()
{
    // Windows outlive this: they belong to the window system.
    HWND scripted = state().scripted;
    state() = State{};
    state().scripted = scripted;
}

}  // namespace headless

namespace win32 {

const WindowBackend& windowBackend()
{
    static const WindowBackend backend{headless::createWindow, headless::pumpEvents};
    return backend;
}

}  // namespace win32
