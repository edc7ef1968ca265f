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

}  // namespace d3d9
