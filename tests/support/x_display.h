// The tests' view of an X server: finding a top-level window by its name,
// reading its pixels, and sending it what a user or a window manager would.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "image.h"

struct WindowGeometry {
    int x = 0, y = 0;  // relative to the root window
    int width = 0, height = 0;
};

class XDisplay {
public:
    explicit XDisplay(const std::string& name);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // A mapped window anywhere below the root whose WM_NAME is `name`.
    std::optional<Window> waitForWindow(const std::string& name, std::chrono::milliseconds timeout);
    std::optional<Window> findWindow(const std::string& name);
    // Every mapped window whose WM_NAME is `name`.
    std::vector<Window> findWindows(const std::string& name);
    // The window that `window` is a dialog of (its WM_TRANSIENT_FOR), as
    // Wine marks a window's owner.
    std::optional<Window> transientFor(Window window);
    // The names of every mapped window, to say what was there instead.
    std::vector<std::string> mappedWindowNames();
    std::optional<WindowGeometry> geometry(Window window);
    // What is on screen where `window` is, as 0x00RRGGBB whatever the
    // screen's depth. With `framesBefore`, also how many frames had been
    // drawn into the window (drawnFrames) when the picture was taken.
    std::optional<Image> capture(Window window, unsigned* framesBefore = nullptr);
    // A window's property of 32-bit values (CARDINAL), such as _NET_WM_ICON;
    // empty when the window has none.
    std::vector<unsigned long> cardinalProperty(Window window, const char* name);

    // Counts what is drawn on the screen from now on (the DAMAGE extension,
    // on the root window, which sees the drawing of every window below it).
    void countDrawing();
    // How many drawing requests since countDrawing have fallen within the
    // area `window` has now: each frame a program shows is one, from the
    // first, whether it writes the whole window or only what changed.
    unsigned drawnFrames(Window window);

    // What a window manager sends when the user clicks the close box.
    void sendDeleteRequest(Window window);
    void focus(Window window);
    // Presses and releases `keysym`, holding Alt while it is down if asked.
    void pressKey(unsigned long keysym, bool withAlt = false);
    void click(Window window, int x, int y, unsigned button);

    // Whether a window manager has said it runs (_NET_SUPPORTING_WM_CHECK
    // on the root) and frames a window mapped, within `timeout`.
    bool waitForWindowManager(std::chrono::milliseconds timeout);
    // Frees every graphics context that the client owning `window` made
    // after it (the X server lets any client free any resource): the
    // client's next drawing fails with BadGC, an X error about no window.
    void freeGraphicsContextsAfter(Window window);

private:
    // Walks the tree below `parent`; `visit` gets each mapped named window
    // and returns true to stop.
    template <typename Visit> bool visitMapped(Window parent, Visit visit);
    // Frames drawn into `g` by the server before it took request `serial`.
    unsigned framesIn(const WindowGeometry& g, unsigned long serial);

    struct Drawn {
        unsigned long serial;  // the last request of ours the server had taken
        int x, y, width, height;
    };
    Display* display_;
    int damageEvent_ = -1;  // the DAMAGE extension's first event code
    std::vector<Drawn> drawn_;
};
