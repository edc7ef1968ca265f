// The desktop backend: each window is an SDL window whose client area shows
// the presented frame, written straight into the window's own pixels and
// paced to the display's refresh rate unless the device presents
// immediately.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "frame_pacer.h"
#include "video_driver.h"
#include "window_icon.h"
#include "window_backend.h"
#include "window_events.h"
#include "x11_connection.h"

namespace {

class SdlWindow;

// SDL's video subsystem, up while any window needs it.
class SdlVideo {
public:
    static bool acquire()
    {
        SdlVideo& v = instance();
        if (v.users_ == 0) {
            if (!sdl::initVideo())
                return false;
            if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
                sdl::x11::watchConnection();
        }
        ++v.users_;
        return true;
    }
    static void release()
    {
        SdlVideo& v = instance();
        if (v.users_ > 0 && --v.users_ == 0) {
            sdl::x11::closing();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    static std::map<Uint32, HWND>& owners() { return instance().owners_; }
    // Each window of this backend by its id, to tell it what happens to
    // its pixels.
    static std::map<Uint32, SdlWindow*>& windows() { return instance().windows_; }

private:
    static SdlVideo& instance()
    {
        // Never destroyed: windows still open when the process ends are
        // destroyed with the window system, after statics made later.
        static SdlVideo* v = new SdlVideo;
        return *v;
    }
    int users_ = 0;
    std::map<Uint32, HWND> owners_;
    std::map<Uint32, SdlWindow*> windows_;
};

// The refresh rate of the display the window is on; 0 where it states none.
int refreshRate(SDL_Window* window)
{
    SDL_DisplayMode mode;
    return SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
}

// What every window of this backend shares: its SDL window, known by its
// id to the events that name it, shown as the window system asks.
class SdlWindow : public win32::NativeWindow {
public:
    SdlWindow(HWND owner, SDL_Window* window)
        : window_(window)
        , id_(SDL_GetWindowID(window))
    {
        SdlVideo::windows()[id_] = this;
        try {
            SdlVideo::owners()[id_] = owner;
        } catch (...) {
            // No window is made: nothing may name it.
            SdlVideo::windows().erase(id_);
            throw;
        }
        sdl::x11::watch(window);
    }

    ~SdlWindow() override
    {
        SdlVideo::windows().erase(id_);
        SdlVideo::owners().erase(id_);
        sdl::x11::forget(window_);
        SDL_DestroyWindow(window_);
        SdlVideo::release();
    }

    void show(bool minimized) override
    {
        SDL_ShowWindow(window_);
        if (minimized)
            SDL_MinimizeWindow(window_);
    }

    // What the window showed may be gone (exposed, resized, shown again):
    // the next frame is written whole.
    virtual void forgetShown() { }

protected:
    SDL_Window* window_;

private:
    Uint32 id_;
};

// The frame written straight into the window's own pixels (shared with the
// X server where it can be), with no GPU or GL in between.
class SurfaceWindow : public SdlWindow {
public:
    // Unless `writeChanges`, every frame is written and shown whole, for
    // comparison (QUORVELL_SDL_PRESENT=surface-whole).
    SurfaceWindow(HWND owner, SDL_Window* window, bool writeChanges)
        : SdlWindow(owner, window)
        , writeChanges_(writeChanges)
    {
    }

    ~SurfaceWindow() override
    {
        if (staging_)
            SDL_FreeSurface(staging_);
    }

    bool present(win32::PresentedFrame& frame, int clientWidth, int clientHeight) override
    {
        // SDL's own failures leave the window as it was. A minimised window
        // is paced too, so that it does not spin through frames nobody sees.
        pacer_.beforePresent(
            frame.waitsForVerticalSync(), clientWidth, clientHeight, refreshRate(window_));
        if (clientWidth <= 0 || clientHeight <= 0)
            return true;
        // Asked again each time: a resize replaces it.
        SDL_Surface* shown = SDL_GetWindowSurface(window_);
        if (!shown)
            return true;
        // What the window really has may lag the size the window system
        // was last told; the frame fills what is there.
        int width = std::min(shown->w, clientWidth), height = std::min(shown->h, clientHeight);
        SDL_Surface* target = shown;
        if (shown->format->format != SDL_PIXELFORMAT_RGB888) {
            // A window of another pixel format takes the frame through a
            // surface of the device's own, converted by SDL's blit.
            if (!staging_ || staging_->w != width || staging_->h != height) {
                if (staging_)
                    SDL_FreeSurface(staging_);
                staging_
                    = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
                if (!staging_)
                    return true;
            }
            target = staging_;
        }
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
            return true;
        // The pixels keep the last picture only while the surfaces and the
        // size stay those it was written to.
        const bool known = writeChanges_ && shown == shownSurface_ && target == shownTarget_
            && width == shownWidth_ && height == shownHeight_;
        const std::optional<win32::PresentedFrame::Written> written
            = frame.writeInto(static_cast<uint32_t*>(target->pixels), size_t(target->pitch) / 4,
                width, height, known ? shownStamp_ : 0);
        if (SDL_MUSTLOCK(target))
            SDL_UnlockSurface(target);
        if (!written)
            return false;
        shownStamp_ = written->stamp;
        shownSurface_ = shown;
        shownTarget_ = target;
        shownWidth_ = width;
        shownHeight_ = height;
        // Only what was written reaches the window, and the X server copies
        // only that.
        SDL_Rect rect{int(written->pixels.left), int(written->pixels.top),
            int(written->pixels.right - written->pixels.left),
            int(written->pixels.bottom - written->pixels.top)};
        if (rect.w <= 0 || rect.h <= 0)
            return true;
        if (target != shown) {
            SDL_Rect onto = rect;
            if (SDL_BlitSurface(target, &rect, shown, &onto) != 0) {
                shownStamp_ = 0;
                return true;
            }
        }
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
        return true;
    }

    void forgetShown() override { shownStamp_ = 0; }

private:
    bool writeChanges_;
    SDL_Surface* staging_ = nullptr;
    // The picture the window's pixels show, as its writer named it (0:
    // unknown), and what it was written to.
    uint64_t shownStamp_ = 0;
    const SDL_Surface* shownSurface_ = nullptr;
    const SDL_Surface* shownTarget_ = nullptr;
    int shownWidth_ = 0, shownHeight_ = 0;
    pacing::FramePacer pacer_;
};

// The frame uploaded at the back buffer's size into a streaming texture and
// stretched by SDL's renderer, paced by its vertical sync: what windows use
// where the window's own pixels cannot be had, and, for comparison, when
// QUORVELL_SDL_PRESENT=texture asks for it.
class TextureWindow : public SdlWindow {
public:
    TextureWindow(HWND owner, SDL_Window* window, SDL_Renderer* renderer)
        : SdlWindow(owner, window)
        , renderer_(renderer)
    {
    }

    ~TextureWindow() override
    {
        if (texture_)
            SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }

    bool present(win32::PresentedFrame& frame, int clientWidth, int clientHeight) override
    {
        // SDL's own failures leave the window as it was; only the frame's
        // first write at a size may need memory. The renderer's vertical
        // sync paces only what it shows.
        pacer_.beforePresent(
            frame.waitsForVerticalSync(), clientWidth, clientHeight, refreshRate(window_));
        if (clientWidth <= 0 || clientHeight <= 0)
            return true;
        if (!texture_ || textureWidth_ != frame.width() || textureHeight_ != frame.height()) {
            if (texture_)
                SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                SDL_TEXTUREACCESS_STREAMING, frame.width(), frame.height());
            textureWidth_ = frame.width();
            textureHeight_ = frame.height();
            if (!texture_)
                return true;
        }
        // One write, straight into the texture's own memory, at the back
        // buffer's size.
        void* texels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) != 0)
            return true;
        const bool written = frame
                                 .writeInto(static_cast<uint32_t*>(texels), size_t(pitch) / 4,
                                     frame.width(), frame.height(), 0)
                                 .has_value();
        SDL_UnlockTexture(texture_);
        if (!written)
            return false;
        if (frame.waitsForVerticalSync() != verticalSync_
            && SDL_RenderSetVSync(renderer_, frame.waitsForVerticalSync() ? 1 : 0) == 0)
            verticalSync_ = frame.waitsForVerticalSync();
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        return true;
    }

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool verticalSync_ = true;  // as the renderer is created
    pacing::FramePacer pacer_{pacing::steadyClock(), true};
};

bool presentAsked(const char* way)
{
    const char* asked = SDL_getenv("QUORVELL_SDL_PRESENT");
    return asked && std::strcmp(asked, way) == 0;
}

// Memory that ran out on the way is the cause, whatever failed after it
// (a window whose pixels had no memory then finds no renderer either).
void reportNoSdlWindow(bool outOfMemoryBefore = false)
{
    const char* said = SDL_GetError();
    if (outOfMemoryBefore || sdl::outOfMemory(said)) {
        sdl::reportNoWindow("the program ran out of memory");  // allocating nothing
        return;
    }
    std::string reason = std::string("SDL's '") + SDL_GetCurrentVideoDriver()
        + "' video driver could not make it (" + said + ")";
    sdl::reportNoWindow(reason.c_str());
}

std::unique_ptr<win32::NativeWindow> createWindow(HWND owner, const char* title, const RECT& client)
{
    if (!SdlVideo::acquire())
        return nullptr;
    int width = client.right - client.left, height = client.bottom - client.top;
    SDL_Window* window = SDL_CreateWindow(title, client.left, client.top, width > 0 ? width : 1,
        height > 0 ? height : 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        reportNoSdlWindow();
        SdlVideo::release();
        return nullptr;
    }
    sdl::setWindowIcon(window);
    // Unless told otherwise, SDL would put the window's pixels on GL, which
    // costs more than the whole frame drawn here.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    bool surface = !presentAsked("texture") && SDL_GetWindowSurface(window) != nullptr;
    bool surfaceOutOfMemory
        = !surface && !presentAsked("texture") && sdl::outOfMemory(SDL_GetError());
    SDL_Renderer* renderer
        = surface ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!surface && !renderer) {
        reportNoSdlWindow(surfaceOutOfMemory);
        SDL_DestroyWindow(window);
        SdlVideo::release();
        return nullptr;
    }
    try {
        if (surface)
            return std::make_unique<SurfaceWindow>(owner, window, !presentAsked("surface-whole"));
        return std::make_unique<TextureWindow>(owner, window, renderer);
    } catch (const std::bad_alloc&) {
        // The window was not made: nothing of it may stay.
        sdl::reportNoWindow("the program ran out of memory");
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SdlVideo::release();
        return nullptr;
    }
}

WPARAM virtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return WPARAM('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return WPARAM('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return WPARAM(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    default: return 0;
    }
}

HWND ownerOf(Uint32 windowId)
{
    auto& owners = SdlVideo::owners();
    auto it = owners.find(windowId);
    return it == owners.end() ? nullptr : it->second;
}

void keyEvent(const SDL_KeyboardEvent& e)
{
    HWND window = ownerOf(e.windowID);
    WPARAM key = virtualKey(e.keysym.sym);
    if (!window || !key)
        return;
    bool down = e.type == SDL_KEYDOWN;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    // Keys held with Alt, Alt itself and F10 are system keys on Windows.
    bool system = alt || key == VK_MENU || key == VK_F10;
    LPARAM lParam = 1 | (LPARAM(e.keysym.scancode & 0xFF) << 16) | (alt ? LPARAM(1) << 29 : 0)
        | ((!down || e.repeat) ? LPARAM(1) << 30 : 0) | (!down ? LPARAM(1) << 31 : 0);
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    win32::reportInput(window, message, key, LPARAM(uint32_t(lParam)));
}

WPARAM buttonState(Uint32 sdlState)
{
    return ((sdlState & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0)
        | ((sdlState & SDL_BUTTON_RMASK) ? MK_RBUTTON : 0)
        | ((sdlState & SDL_BUTTON_MMASK) ? MK_MBUTTON : 0);
}

void buttonEvent(const SDL_MouseButtonEvent& e)
{
    HWND window = ownerOf(e.windowID);
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (e.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    if (window)
        win32::reportInput(window, message, buttonState(SDL_GetMouseState(nullptr, nullptr)),
            MAKELPARAM(e.x, e.y));
}

void windowEvent(const SDL_WindowEvent& e)
{
    HWND window = ownerOf(e.windowID);
    if (!window)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        auto it = SdlVideo::windows().find(e.windowID);
        if (it != SdlVideo::windows().end())
            it->second->forgetShown();
        break;
    }
    default: break;
    }
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: win32::reportCloseRequested(window); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: win32::reportClientResized(window, e.data1, e.data2); break;
    case SDL_WINDOWEVENT_MINIMIZED: win32::reportMinimized(window); break;
    case SDL_WINDOWEVENT_MAXIMIZED: win32::reportMaximized(window); break;
    case SDL_WINDOWEVENT_RESTORED: win32::reportRestored(window); break;
    default: break;
    }
}

void pumpEvents(unsigned)
{
    if (SdlVideo::owners().empty())
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: keyEvent(e.key); break;
        case SDL_MOUSEMOTION:
            if (HWND window = ownerOf(e.motion.windowID))
                win32::reportInput(window, WM_MOUSEMOVE, buttonState(e.motion.state),
                    MAKELPARAM(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: buttonEvent(e.button); break;
        case SDL_WINDOWEVENT: windowEvent(e.window); break;
        case SDL_SYSWMEVENT:
            if (auto id = sdl::x11::destroyedFromOutside(*e.syswm.msg))
                if (HWND window = ownerOf(*id))
                    win32::reportDestroyedFromOutside(window);
            break;
        default: break;
        }
        // The last window gone takes SDL's video down with it.
        if (SdlVideo::owners().empty())
            break;
    }
    if (auto error = sdl::x11::errorToEnd()) {
        std::fprintf(stderr, "%s: an X error ends the program: %s\n", program_invocation_short_name,
            error->empty() ? "(no memory to say which)" : error->c_str());
        win32::reportDisplayFailed();
    }
}

}  // namespace

namespace win32 {

const WindowBackend& windowBackend()
{
    static const WindowBackend backend{createWindow, pumpEvents};
    return backend;
}

}  // namespace win32
