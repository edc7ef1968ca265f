// The Direct3D object: what it accepts for a device, and the device it makes.
#include "direct3d9.h"

#include "device.h"
#include "device_window.h"
#include "faults.h"

namespace d3d9 {

namespace {

const DWORD VERTEX_PROCESSING = D3DCREATE_SOFTWARE_VERTEXPROCESSING
    | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;

// Whether Direct3D 9 accepts these presentation parameters for a windowed
// device; the checks Direct3D makes that matter to a caller.
HRESULT checkParameters(const D3DPRESENT_PARAMETERS& p)
{
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (p.BackBufferCount > 3)
        return D3DERR_INVALIDCALL;
    if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1)
        return D3DERR_INVALIDCALL;  // a copy chain has one back buffer
    if (!p.Windowed || p.EnableAutoDepthStencil || p.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_NOTAVAILABLE;  // full screen and depth buffers are not provided
    if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_UNKNOWN)
        return D3DERR_NOTAVAILABLE;
    if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT
        && p.PresentationInterval != D3DPRESENT_INTERVAL_ONE
        && p.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

}  // namespace

Direct3D9::Direct3D9()
    : ComObject("IDirect3D9", nextSerial(Kind::Direct3D))
{
}

HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
    D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    size_t line = TRACE_BEGIN(traceName() + ".CreateDevice", adapter, type,
        win32::formatWindow(focusWindow), trace::hex(behaviour), formatParameters(parameters),
        trace::pointer(device));
    HRESULT hr = D3D_OK;
    HWND window = parameters && parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    DWORD processing = behaviour & VERTEX_PROCESSING;
    if (!device || !parameters || !window || !IsWindow(window) || (processing & (processing - 1))
        || !processing)
        hr = D3DERR_INVALIDCALL;
    else if (adapter != D3DADAPTER_DEFAULT)
        hr = D3DERR_INVALIDCALL;
    else if (type != D3DDEVTYPE_HAL)
        hr = D3DERR_NOTAVAILABLE;
    else if (faults().createDevice != D3D_OK)
        hr = faults().createDevice;
    else
        hr = checkParameters(*parameters);

    if (device)
        *device = nullptr;
    if (hr == D3D_OK) {
        // A windowed device takes a zero back-buffer size from the client
        // area and reports what it chose, as Direct3D does.
        RECT client;
        GetClientRect(window, &client);
        if (!parameters->BackBufferWidth)
            parameters->BackBufferWidth = UINT(client.right > 0 ? client.right : 1);
        if (!parameters->BackBufferHeight)
            parameters->BackBufferHeight = UINT(client.bottom > 0 ? client.bottom : 1);
        if (parameters->BackBufferFormat == D3DFMT_UNKNOWN)
            parameters->BackBufferFormat = D3DFMT_X8R8G8B8;
        if (!parameters->BackBufferCount)
            parameters->BackBufferCount = 1;
        *device = new Device(this, window, *parameters);
    }
    TRACE_RESULT(line,
        trace::hex(uint32_t(hr)) + " " + nameOf(device ? static_cast<Device*>(*device) : nullptr));
    return hr;
}

}  // namespace d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion)
{
    size_t line = TRACE_BEGIN("Direct3DCreate9", sdkVersion);
    IDirect3D9* object = sdkVersion == D3D_SDK_VERSION && !d3d9::faults().direct3DCreate9
        ? new d3d9::Direct3D9()
        : nullptr;
    TRACE_RESULT(line, d3d9::nameOf(object ? static_cast<d3d9::Direct3D9*>(object) : nullptr));
    return object;
}
