// The presentation parameters every test starts from, on the stand-in and,
// cross-built, on a real Direct3D 9 alike: plain Win32 and Direct3D 9 code.
#pragma once

#include <d3d9.h>
#include <windows.h>

// A windowed X8R8G8B8 back buffer of `width` x `height` on `window` (0 x 0
// takes the window's client area), presented with `swap`; a test changes
// the fields its case is about.
inline D3DPRESENT_PARAMETERS windowedParameters(
    HWND window, UINT width = 800, UINT height = 600, D3DSWAPEFFECT swap = D3DSWAPEFFECT_DISCARD)
{
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = swap;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    return p;
}
