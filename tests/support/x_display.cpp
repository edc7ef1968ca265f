/*
 * Inspects and drives an X server over one Xlib connection, with a short-lived XCB one for freeing
 * graphics contexts. Lookups by name share a recursive walk of the window tree; capture, frame
 * counting and clicks first ask geometry where the window lies on the root. X errors are ignored,
 * so a window that vanishes makes a query come back empty instead of ending the process. Frame
 * counts stay at zero until countDrawing turns on damage events, which framesIn then drains into a
 * list kept for the object's life.
 */
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

// Capturing a window that vanished must fail the capture, not the process.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

XDisplay::XDisplay(const std::string& name)
    : display_(nullptr)
{
    // A server under load can refuse a connection for a moment.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int attempts = 0;
    while (
        !(display_ = XOpenDisplay(name.c_str())) && std::chrono::steady_clock::now() < deadline) {
        ++attempts;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (attempts)
        std::fprintf(stderr, "X display %s: %d refused connections\n", name.c_str(), attempts);
    if (!display_)
        throw std::runtime_error("cannot open X display " + name);
    // Xlib has one error handler for the whole process, so this covers its other connections too
    // and stays in place after this object is gone.
    XSetErrorHandler(ignoreXError);
}

XDisplay::~XDisplay()
{
    XCloseDisplay(display_);
}

// Goes depth first, a parent before its children. An unmapped or unnamed window is not passed to
// visit, but its children are still searched, since a window manager's frame may have no name of
// its own. A window that vanishes during the walk counts as having no children.
template <typename Visit> bool XDisplay::visitMapped(Window parent, Visit visit)
{
    Window root, ancestor, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, parent, &root, &ancestor, &children, &count))
        return false;
    bool stopped = false;
    for (unsigned i = 0; i < count && !stopped; ++i) {
        char* windowName = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display_, children[i], &windowName) && windowName) {
            if (XGetWindowAttributes(display_, children[i], &attributes)
                && attributes.map_state == IsViewable)
                stopped = visit(children[i], std::string(windowName));
            XFree(windowName);
        }
        if (!stopped)
            stopped = visitMapped(children[i], visit);
    }
    if (children)
        XFree(children);
    return stopped;
}

std::optional<Window> XDisplay::findWindow(const std::string& name)
{
    std::optional<Window> found;
    visitMapped(DefaultRootWindow(display_), [&](Window window, const std::string& windowName) {
        if (windowName == name)
            found = window;
        // True ends the walk at the first match; findWindows returns false here to see them all.
        return found.has_value();
    });
    return found;
}

std::vector<Window> XDisplay::findWindows(const std::string& name)
{
    std::vector<Window> found;
    visitMapped(DefaultRootWindow(display_), [&](Window window, const std::string& windowName) {
        if (windowName == name)
            found.push_back(window);
        return false;
    });
    return found;
}

std::optional<Window> XDisplay::transientFor(Window window)
{
    Window owner = 0;
    if (!XGetTransientForHint(display_, window, &owner) || !owner)
        return std::nullopt;
    return owner;
}

std::vector<unsigned long> XDisplay::cardinalProperty(Window window, const char* name)
{
    std::vector<unsigned long> values;
    Atom property = XInternAtom(display_, name, False);
    // The offset counts 32-bit units, as count does for format 32, so adding one to the other
    // continues where the last read ended. With 70000 values the first read brings 65536 and
    // leaves 17856 bytes, and the second brings the other 4464. A missing property has another
    // type and ends the loop at once.
    for (long offset = 0;;) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, property, offset, 1 << 16, False, XA_CARDINAL,
                &type, &format, &count, &remaining, &data)
                != Success
            || type != XA_CARDINAL || format != 32) {
            if (data)
                XFree(data);
            return values;
        }
        // Xlib hands 32-bit items over as longs, which may come sign-extended.
        auto* items = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            values.push_back(items[i] & 0xFFFFFFFFul);
        XFree(data);
        offset += long(count);
        if (remaining == 0)
            return values;
    }
}

std::vector<std::string> XDisplay::mappedWindowNames()
{
    std::vector<std::string> names;
    visitMapped(DefaultRootWindow(display_), [&](Window, const std::string& windowName) {
        names.push_back(windowName);
        return false;
    });
    return names;
}

std::optional<Window> XDisplay::waitForWindow(
    const std::string& name, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The search comes before the deadline check, so even a zero timeout looks once.
        if (auto window = findWindow(name))
            return window;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<WindowGeometry> XDisplay::geometry(Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes))
        return std::nullopt;
    WindowGeometry g;
    Window child;
    // The attributes give a position relative to the parent, which is the frame once a window
    // manager has reparented the window. Translating the window's own (0, 0) gives root
    // coordinates in either case.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

namespace {

// A channel of a pixel, under `mask`, widened to eight bits by repeating
// its high bits (five bits of 31 become 255).
uint32_t channel(unsigned long pixel, unsigned long mask)
{
    // Without a set bit the loop below would have nowhere to stop.
    if (!mask)
        return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    while ((mask >> (shift + bits)) & 1)
        ++bits;
    uint32_t value = uint32_t((pixel & mask) >> shift);
    if (bits >= 8)
        return value >> (bits - 8);
    // Copies of the value are appended until at least eight bits are filled, then the surplus low
    // bits are dropped. Six bits holding 32 become 2080 in twelve bits, and shifting right by four
    // gives 130.
    uint32_t wide = 0;
    int filled = 0;
    for (; filled < 8; filled += bits)
        wide = (wide << bits) | value;
    return wide >> (filled - 8);
}

}  // namespace

std::optional<Image> XDisplay::capture(Window window, unsigned* framesBefore)
{
    auto g = geometry(window);
    if (!g)
        return std::nullopt;
    // This is the number the XGetImage request below will get. Damage events carry the last
    // request the server had taken, so those with a lower number were drawn before the picture. It
    // has to be read before the call, which uses the number up.
    unsigned long serial = NextRequest(display_);
    // Read from the root so that whatever is really on screen is captured.
    XImage* shot = XGetImage(display_, DefaultRootWindow(display_), g->x, g->y, unsigned(g->width),
        unsigned(g->height), AllPlanes, ZPixmap);
    // A window reaching past the screen's edge also ends here, as the server refuses a rectangle
    // outside the root.
    if (!shot)
        return std::nullopt;
    // XGetImage has waited for its reply, so the events sent before the picture are already in
    // Xlib's queue.
    if (framesBefore)
        *framesBefore = framesIn(*g, serial);
    Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    Image image;
    image.width = g->width;
    image.height = g->height;
    image.pixels.resize(size_t(g->width) * g->height);
    for (int y = 0; y < g->height; ++y)
        for (int x = 0; x < g->width; ++x) {
            unsigned long pixel = XGetPixel(shot, x, y);
            image.pixels[size_t(y) * g->width + x] = channel(pixel, visual->red_mask) << 16
                | channel(pixel, visual->green_mask) << 8 | channel(pixel, visual->blue_mask);
        }
    XDestroyImage(shot);
    return image;
}

void XDisplay::countDrawing()
{
    int error = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &error))
        throw std::runtime_error("the X server has no DAMAGE extension");
    // Raw rectangles report each drawing operation without merging it into earlier damage, so the
    // damage never has to be subtracted for further events to come.
    XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
    XSync(display_, False);
}

unsigned XDisplay::framesIn(const WindowGeometry& g, unsigned long serial)
{
    XEvent event;
    while (damageEvent_ >= 0 && XCheckTypedEvent(display_, damageEvent_ + XDamageNotify, &event)) {
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
        drawn_.push_back({d.serial, d.area.x, d.area.y, d.area.width, d.area.height});
    }
    // The whole list is recounted against the area given now, so a window that has moved is judged
    // by its new place. For a window of 800 x 600 at (100, 100), a rectangle ending at x = 900
    // counts and one ending at 901 does not.
    unsigned frames = 0;
    // A frame may write only what changed since the last: one request
    // within the window's area, whatever part of it.
    for (const Drawn& d : drawn_)
        frames += d.serial < serial && d.width > 0 && d.height > 0 && d.x >= g.x && d.y >= g.y
            && d.x + d.width <= g.x + g.width && d.y + d.height <= g.y + g.height;
    return frames;
}

unsigned XDisplay::drawnFrames(Window window)
{
    // The round trips in geometry bring in the events sent before their replies, and the next
    // request's number is above all of theirs, so none is left out for its serial.
    auto g = geometry(window);
    return g ? framesIn(*g, NextRequest(display_)) : 0;
}

void XDisplay::sendDeleteRequest(Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window, whatever it has
    // selected.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void XDisplay::focus(Window window)
{
    XRaiseWindow(display_, window);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

// The key goes to whichever window has the focus, so focus usually comes first. A keysym only
// picks the key: one that needs Shift is pressed without it.
void XDisplay::pressKey(unsigned long keysym, bool withAlt)
{
    KeyCode alt = XKeysymToKeycode(display_, XK_Alt_L);
    KeyCode key = XKeysymToKeycode(display_, keysym);
    if (withAlt)
        XTestFakeKeyEvent(display_, alt, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    if (withAlt)
        XTestFakeKeyEvent(display_, alt, False, CurrentTime);
    XSync(display_, False);
}

void XDisplay::click(Window window, int x, int y, unsigned button)
{
    auto g = geometry(window);
    if (!g)
        return;
    // The pointer must move before the button goes down, because the press lands where the pointer
    // is. For a window at (100, 50), a click at (10, 20) moves it to (110, 70).
    XTestFakeMotionEvent(display_, DefaultScreen(display_), g->x + x, g->y + y, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

// Works in two stages under one deadline: first the property on the root, then a probe window that
// gets framed. Both must succeed for true.
bool XDisplay::waitForWindowManager(std::chrono::milliseconds timeout)
{
    Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && count == 1;
        if (data)
            XFree(data);
        if (found)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The property comes early in the manager's start: a window mapped
    // before it manages windows may never be mapped at all. So it runs once
    // a window of ours is framed (reparented), a new one each second, as a
    // request made too early may be lost.
    Window root = DefaultRootWindow(display_);
    while (std::chrono::steady_clock::now() < deadline) {
        Window probe = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
        XMapWindow(display_, probe);
        XSync(display_, False);
        bool framed = false;
        // Each probe gets a second at most, and less when the deadline is nearer.
        auto retry = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1));
        while (!framed && std::chrono::steady_clock::now() < retry) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Window probeRoot = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display_, probe, &probeRoot, &parent, &children, &count)) {
                framed = parent != root;
                if (children)
                    XFree(children);
            }
        }
        XDestroyWindow(display_, probe);
        XSync(display_, False);
        if (framed)
            return true;
    }
    return false;
}

void XDisplay::freeGraphicsContextsAfter(Window window)
{
    // Xlib frees only its own contexts, so the requests go out on a plain
    // XCB connection. A client's resource ids are handed out upwards from
    // its window's; whatever is not a graphics context answers BadGC, an
    // error of this connection's that nobody reads.
    xcb_connection_t* connection = xcb_connect(DisplayString(display_), nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        for (uint32_t id = uint32_t(window) + 1; id < uint32_t(window) + 256; ++id)
            xcb_free_gc(connection, id);
        // Waiting for a reply makes sure the server has handled the requests before it, so the
        // contexts are gone when this method returns.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
}
