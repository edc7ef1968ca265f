// What a Direct3D device needs of its window, and no more of the window
// system: somewhere to present the back buffer, and the window's name in a
// trace.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace win32 {

// A presented back buffer as its window's backend sees it: its size, its
// pacing, and one call that writes it where the backend says. Nothing here
// reaches the back buffer itself.
class PresentedFrame {
public:
    int width() const { return width_; }  // the back buffer's size
    int height() const { return height_; }
    // Whether the present waits for the display's vertical retrace: a
    // device presents immediately only when asked to.
    bool waitsForVerticalSync() const { return waitForVerticalSync_; }

    // What a write left in the target.
    struct Written {
        // The target pixels written: every other one shows what it showed
        // before the write.
        RECT pixels;
        // Names the picture now shown, for the next write; 0 for none.
        uint64_t stamp;
    };
    // Writes the frame at `width` x `height` (each > 0), each target pixel
    // the back-buffer pixel nearest its centre, into rows `pitch` pixels
    // apart, which show the picture a write named `shown` (0 where nothing
    // says what they show): only the pixels that can differ from that
    // picture, or all of them. Nothing, with nothing written, where there
    // was no memory to plan a new size; a size written before allocates
    // nothing.
    virtual std::optional<Written> writeInto(
        uint32_t* target, size_t pitch, int width, int height, uint64_t shown)
        = 0;

protected:
    ~PresentedFrame() = default;
    int width_ = 0;
    int height_ = 0;
    bool waitForVerticalSync_ = true;
};

// Hands a frame to the window's backend, with an empty client area while the
// window is minimised or hidden. False where the backend had no memory to
// show it: then nothing was shown and the frame is as it was.
bool presentToWindow(HWND window, PresentedFrame& frame);

std::string formatWindow(HWND window);  // "hwnd#n", or "null"

}  // namespace win32
