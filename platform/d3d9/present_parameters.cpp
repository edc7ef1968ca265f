#include "present_parameters.h"

#include "device_limits.h"

namespace d3d9 {

Refusal windowRefusal(HWND window)
{
    if (!window || !IsWindow(window))
        return refuse(Reason::NoDeviceWindow);
    return {};
}

SwapEffect swapEffectOf(D3DSWAPEFFECT effect)
{
    return SwapEffect{effect != D3DSWAPEFFECT_DISCARD, effect == D3DSWAPEFFECT_FLIP};
}

Refusal acceptParameters(HWND window, D3DPRESENT_PARAMETERS& p)
{
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
        return refuse(Reason::NoSuchSwapEffect);
    if (p.BackBufferCount > MAX_BACK_BUFFER_COUNT)
        return refuse(Reason::TooManyBackBuffers);
    if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1)
        return refuse(Reason::CopyChainOfOneBuffer);
    // Full screen, depth buffers and multisampling are not provided.
    if (!p.Windowed)
        return refuse(Reason::FullScreen);
    if (p.EnableAutoDepthStencil)
        return refuse(Reason::DepthBuffer);
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE)
        return refuse(Reason::Multisampling);
    // A windowed back buffer is converted to the desktop's format; alpha is
    // never read back or blended with here, so A8R8G8B8 draws as X8R8G8B8.
    if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8
        && p.BackBufferFormat != D3DFMT_UNKNOWN)
        return refuse(Reason::BackBufferFormat);
    if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT
        && p.PresentationInterval != D3DPRESENT_INTERVAL_ONE
        && p.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
        return refuse(Reason::PresentationInterval);

    RECT client;
    GetClientRect(window, &client);
    UINT width = p.BackBufferWidth ? p.BackBufferWidth : UINT(client.right > 0 ? client.right : 1);
    UINT height
        = p.BackBufferHeight ? p.BackBufferHeight : UINT(client.bottom > 0 ? client.bottom : 1);
    if (width > MAX_BACK_BUFFER_SIZE || height > MAX_BACK_BUFFER_SIZE)
        return refuse(Reason::BackBufferTooLarge);
    // A flip chain keeps every back buffer besides the front one.
    UINT count = p.BackBufferCount ? p.BackBufferCount : 1;
    uint64_t buffers = swapEffectOf(p.SwapEffect).flips ? 1 + count : 1;
    if (uint64_t(width) * height * 4 * buffers > MAX_SWAP_CHAIN_BYTES)
        return refuse(Reason::SwapChainTooLarge);

    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    if (p.BackBufferFormat == D3DFMT_UNKNOWN)
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = count;
    return {};
}

}  // namespace d3d9
