// What a Direct3D device needs of its window, and no more of the window
// system: somewhere to present the back buffer, and the window's name in a
// trace.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

// A presented back buffer: 0x00RRGGBB, row by row. Only a discard swap
// chain keeps nothing of its back buffer after Present, so only then may a
// backend exchange the storage for another of the same size; otherwise it
// must leave the pixels as they are.
struct BackBuffer {
    std::vector<uint32_t>& pixels;
    int width;
    int height;
    bool discard;
    // Whether the present waits for the display's vertical retrace: a
    // device presents immediately only when asked to.
    bool waitForVerticalSync;
};

// Hands a frame to the window's backend, with an empty client area while the
// window is minimised or hidden. False where the backend had no memory to
// show it: then nothing was shown and the frame is as it was.
bool presentToWindow(HWND window, BackBuffer& frame);

std::string formatWindow(HWND window);  // "hwnd#n", or "null"

}  // namespace win32
