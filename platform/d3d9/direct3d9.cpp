// The Direct3D object: what it accepts for a device, and the device it makes.
#include "direct3d9.h"

#include <new>

#include "device.h"
#include "device_window.h"
#include "faults.h"
#include "presentation.h"

namespace d3d9 {

namespace {

const DWORD VERTEX_PROCESSING = D3DCREATE_SOFTWARE_VERTEXPROCESSING
    | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;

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
    D3DPRESENT_PARAMETERS accepted = parameters ? *parameters : D3DPRESENT_PARAMETERS{};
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
        hr = acceptParameters(window, accepted);

    if (device)
        *device = nullptr;
    if (hr == D3D_OK) {
        try {
            *device = new Device(this, window, accepted);
            // A windowed device reports the size and format it chose.
            *parameters = accepted;
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        }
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
