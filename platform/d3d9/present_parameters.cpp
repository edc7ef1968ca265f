#include "present_parameters.h"

#include "device_limits.h"

namespace d3d9 {

Refusal acceptParameters(HWND window, D3DPRESENT_PARAMETERS& p)
{
    if (!window || !IsWindow(window))
        return {D3DERR_INVALIDCALL, "no device window"};
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
        return {D3DERR_INVALIDCALL, "no such swap effect"};
    if (p.BackBufferCount > 3)
        return {D3DERR_INVALIDCALL, "more than 3 back buffers"};
    if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1)
        return {D3DERR_INVALIDCALL, "a copy chain has one back buffer"};
    // Full screen, depth buffers and multisampling are not provided.
    if (!p.Windowed)
        return {D3DERR_NOTAVAILABLE, "full screen"};
    if (p.EnableAutoDepthStencil)
        return {D3DERR_NOTAVAILABLE, "depth buffer"};
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE)
        return {D3DERR_NOTAVAILABLE, "multisampling"};
    // A windowed back buffer is converted to the desktop's format; alpha is
    // never read back or blended with here, so A8R8G8B8 draws as X8R8G8B8.
    if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8
        && p.BackBufferFormat != D3DFMT_UNKNOWN)
        return {D3DERR_NOTAVAILABLE, "back-buffer format"};
    if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT
        && p.PresentationInterval != D3DPRESENT_INTERVAL_ONE
        && p.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
        return {D3DERR_INVALIDCALL, "presentation interval"};

    RECT client;
    GetClientRect(window, &client);
    UINT width = p.BackBufferWidth ? p.BackBufferWidth : UINT(client.right > 0 ? client.right : 1);
    UINT height
        = p.BackBufferHeight ? p.BackBufferHeight : UINT(client.bottom > 0 ? client.bottom : 1);
    if (width > MAX_BACK_BUFFER_SIZE || height > MAX_BACK_BUFFER_SIZE)
        return {D3DERR_INVALIDCALL, "back buffer larger than 8192"};
    // A flip chain keeps every back buffer besides the front one.
    UINT count = p.BackBufferCount ? p.BackBufferCount : 1;
    uint64_t buffers = p.SwapEffect == D3DSWAPEFFECT_FLIP ? 1 + count : 1;
    if (uint64_t(width) * height * 4 * buffers > MAX_SWAP_CHAIN_BYTES)
        return {D3DERR_OUTOFVIDEOMEMORY, "swap chain larger than 512 MiB"};

    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    if (p.BackBufferFormat == D3DFMT_UNKNOWN)
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = count;
    return {};
}

}  // namespace d3d9
