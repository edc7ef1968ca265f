// The presentation parameters a windowed device accepts: one check for
// CreateDevice and Reset alike, so that neither takes what the other refuses.
#pragma once

#include <d3d9.h>

#include "refusal.h"

namespace d3d9 {

// Nothing refused if `window` is a window a device can present into.
Refusal windowRefusal(HWND window);

// Nothing refused if a device presenting into `window`, a window
// windowRefusal accepted, can be made as `p`
// asks, and `p` completed as Direct3D completes it: a zero width or height
// from the window's client area, an unknown format as the desktop's
// X8R8G8B8, no back-buffer count as 1. On a refusal `p` is left as it was.
Refusal acceptParameters(HWND window, D3DPRESENT_PARAMETERS& p);

// What Present leaves of the back buffer, by swap effect, said here once.
// DISCARD leaves nothing that may be read again, so a frame may go unwritten
// and be drawn straight where it is shown; COPY leaves the back buffer as
// drawn; FLIP leaves it too, as the front of a chain whose next buffer
// becomes the back buffer.
struct SwapEffect {
    bool keepsBackBuffer;
    bool flips;
};
SwapEffect swapEffectOf(D3DSWAPEFFECT effect);

}  // namespace d3d9
