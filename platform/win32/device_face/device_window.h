// What a Direct3D device needs of its window, and no more of the window
// system: somewhere to present the back buffer, and the window's name in a
// trace.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

// A presented back buffer, which its device can also write stretched over
// a client area of another size: a backend asks for whichever it shows.
class PresentedFrame {
public:
    int width = 0;  // the back buffer's size
    int height = 0;
    // Only a discard swap chain keeps nothing of its back buffer after
    // Present, so only then may a backend exchange pixels()' storage for
    // another of the same size; otherwise it must leave the pixels as they
    // are.
    bool discard = false;
    // Whether the present waits for the display's vertical retrace: a
    // device presents immediately only when asked to.
    bool waitForVerticalSync = true;

    // The back buffer as drawn: 0x00RRGGBB, row by row.
    virtual std::vector<uint32_t>& pixels() = 0;
    // Makes ready to write the whole frame over a client area of this size,
    // each client pixel the back-buffer pixel nearest its centre; false,
    // with nothing changed, where there was no memory for it.
    virtual bool prepareStretch(int clientWidth, int clientHeight) = 0;
    // What a write left in the client area.
    struct Written {
        // The client pixels written: every other one shows what it showed
        // before the write.
        RECT pixels;
        // Names the picture now shown, for the next write; 0 for none.
        uint64_t stamp;
    };
    // Writes it into client rows `pitch` pixels apart, which show the
    // picture a write named `shown` (0 where nothing says what they show):
    // only the pixels that can differ from that picture, or all of them.
    // Allocates nothing.
    virtual Written writeStretched(uint32_t* client, size_t pitch, uint64_t shown) = 0;

protected:
    ~PresentedFrame() = default;
};

// Hands a frame to the window's backend, with an empty client area while the
// window is minimised or hidden. False where the backend had no memory to
// show it: then nothing was shown and the frame is as it was.
bool presentToWindow(HWND window, PresentedFrame& frame);

std::string formatWindow(HWND window);  // "hwnd#n", or "null"

}  // namespace win32
