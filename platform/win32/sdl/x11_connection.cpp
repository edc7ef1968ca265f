#include "x11_connection.h"

#include <X11/Xlib.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <utility>

namespace sdl::x11 {
namespace {

struct Watched {
    Display* display = nullptr;  // SDL's, while its video is up on X11
    std::map<XID, Uint32> windows;  // X window -> SDL window id
    std::set<XID> gone;  // destroyed from outside, or by their owner
    std::map<Uint32, XID> destroyedFromOutside;  // until their SDL windows go
    std::map<XID, std::string> suspect;  // errors about watched windows, until the events tell
    std::optional<std::string> fatal;
    bool missingWindowLogged = false;
    bool starting = false;  // SDL's video on its way up
    int stderrFd = STDERR_FILENO;
};

Watched& watched()
{
    // Never destroyed: Xlib may still report while other statics go.
    static Watched* w = new Watched;
    return *w;
}

std::string hex(unsigned long value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%lx", value);
    return text;
}

// As Xlib's own handler names them, from its error database: nothing here
// may send a request, since Xlib is inside a reply.
std::string describe(Display* display, const XErrorEvent& e)
{
    char text[128] = "";
    XGetErrorText(display, e.error_code, text, sizeof(text));
    std::string request = std::to_string(e.request_code);
    if (e.request_code < 128) {
        char name[64] = "";
        XGetErrorDatabaseText(display, "XRequest", request.c_str(), "", name, sizeof(name));
        if (name[0])
            request += " (" + std::string(name) + ")";
    } else {
        request += "." + std::to_string(e.minor_code);  // an extension's request
    }
    return std::string(text) + " in request " + request + " on resource " + hex(e.resourceid);
}

// Returns to Xlib in every case: the request failed, and the program goes on
// until the pending events have been handled.
int onError(Display* display, XErrorEvent* e)
{
    Watched& w = watched();
    try {
        if (w.gone.count(e->resourceid))
            return 0;
        if (w.windows.count(e->resourceid)) {
            // Either another client destroyed the window, and its
            // DestroyNotify is already queued, or the error is real.
            w.suspect.emplace(e->resourceid, describe(display, *e));
            return 0;
        }
        if (e->error_code == BadWindow) {
            // A window of someone else's (a window manager's frame) that
            // went before the request reached the server.
            if (!w.missingWindowLogged) {
                w.missingWindowLogged = true;
                std::string line = "X error about a window that no longer exists, ignored: "
                    + describe(display, *e) + "\n";
                OutputDebugStringA(line.c_str());
            }
            return 0;
        }
        if (!w.fatal)
            w.fatal = describe(display, *e);
    } catch (const std::bad_alloc&) {
        if (!w.fatal)
            w.fatal.emplace();  // empty: no memory to say more
    }
    return 0;
}

// Xlib's connection is gone and it must not be returned to: one line, and
// the process ends without running anything that would touch the
// connection (the windows' teardown would wait on it for ever).
int onConnectionLost(Display* display)
{
    bool outOfMemory = errno == ENOMEM;  // what Xlib's own message would name
    Watched& w = watched();
    char line[512];
    int length;
    if (w.starting)
        length = std::snprintf(line, sizeof(line), "%s: cannot open a window: %s%s%s\n",
            program_invocation_short_name,
            outOfMemory ? "the program ran out of memory" : "lost the display '",
            outOfMemory ? "" : DisplayString(display), outOfMemory ? "" : "' while connecting");
    else
        length = std::snprintf(line, sizeof(line), "%s: lost the display '%s'\n",
            program_invocation_short_name, DisplayString(display));
    if (length > 0) {
        size_t size = size_t(length) < sizeof(line) ? size_t(length) : sizeof(line) - 1;
        ssize_t written = write(w.stderrFd, line, size);
        (void)written;
    }
    _exit(1);
}

}  // namespace

void catchLossWhileStarting(int stderrFd)
{
    watched().starting = true;
    watched().stderrFd = stderrFd;
    XSetIOErrorHandler(onConnectionLost);
}

void watchConnection()
{
    watched().starting = false;
    watched().stderrFd = STDERR_FILENO;
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onConnectionLost);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        watched().display = info.info.x11.display;
        try {
            watched().windows[info.info.x11.window] = SDL_GetWindowID(window);
        } catch (const std::bad_alloc&) {
            // Unwatched, its errors count as anyone else's: the window
            // goes on all the same.
        }
    }
}

void closing()
{
    Watched& w = watched();
    if (w.display)
        XSync(w.display, False);
    w.display = nullptr;
}

void forget(SDL_Window* window)
{
    Watched& w = watched();
    Uint32 id = SDL_GetWindowID(window);
    auto outside = w.destroyedFromOutside.find(id);
    if (outside != w.destroyedFromOutside.end()) {
        // SDL may not have seen its window unmapped (under a window manager
        // it takes the unmap for a reparenting), and hiding a shown window
        // waits for an UnmapNotify that a destroyed window never sends. It
        // is given the one it missed, so that it knows the window hidden.
        if (w.display && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) {
            XEvent unmap = {};
            unmap.xunmap.type = UnmapNotify;
            unmap.xunmap.send_event = True;
            unmap.xunmap.display = w.display;
            unmap.xunmap.event = unmap.xunmap.window = outside->second;
            XPutBackEvent(w.display, &unmap);
            SDL_PumpEvents();
        }
        w.destroyedFromOutside.erase(outside);
        return;
    }
    for (auto it = w.windows.begin(); it != w.windows.end(); ++it) {
        if (it->second == id) {
            try {
                w.gone.insert(it->first);
            } catch (const std::bad_alloc&) {
                // Not kept: what still comes about it counts as anyone else's.
            }
            w.suspect.erase(it->first);
            w.windows.erase(it);
            return;
        }
    }
}

std::optional<Uint32> destroyedFromOutside(const SDL_SysWMmsg& message)
{
    if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != DestroyNotify)
        return std::nullopt;
    Watched& w = watched();
    XID xwindow = message.msg.x11.event.xdestroywindow.window;
    auto it = w.windows.find(xwindow);
    if (it == w.windows.end())
        return std::nullopt;
    Uint32 id = it->second;
    try {
        w.destroyedFromOutside[id] = xwindow;
        w.gone.insert(xwindow);
    } catch (const std::bad_alloc&) {
        // Destroyed all the same; only what SDL asks of it later is not
        // told from anyone else's.
    }
    w.suspect.erase(xwindow);
    w.windows.erase(it);
    return id;
}

std::optional<std::string> errorToEnd()
{
    Watched& w = watched();
    // Errors about a watched window that is still there were real ones.
    if (!w.fatal && !w.suspect.empty())
        w.fatal = std::move(w.suspect.begin()->second);
    w.suspect.clear();
    std::optional<std::string> fatal;
    fatal.swap(w.fatal);
    return fatal;
}

}  // namespace sdl::x11
