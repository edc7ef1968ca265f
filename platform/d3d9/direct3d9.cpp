// The Direct3D object: what it accepts for a device, and the device it makes.
#include "direct3d9.h"

#include <new>

#include "device.h"
#include "device_trace.h"
#include "device_window.h"
#include "faults.h"
#include "present_parameters.h"

namespace d3d9 {

namespace {

const DWORD VERTEX_PROCESSING = D3DCREATE_SOFTWARE_VERTEXPROCESSING
    | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;

Refusal deviceRefusal(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviour,
    const D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    DWORD processing = behaviour & VERTEX_PROCESSING;
    if (!device)
        return {D3DERR_INVALIDCALL, "no out-pointer"};
    if (!parameters)
        return {D3DERR_INVALIDCALL, "no parameters"};
    if (!window || !IsWindow(window))
        return {D3DERR_INVALIDCALL, "no device window"};
    if (!processing)
        return {D3DERR_INVALIDCALL, "no vertex processing"};
    if (processing & (processing - 1))
        return {D3DERR_INVALIDCALL, "more than one vertex processing"};
    if (adapter != D3DADAPTER_DEFAULT)
        return {D3DERR_INVALIDCALL, "no such adapter"};
    if (type != D3DDEVTYPE_HAL)
        return {D3DERR_NOTAVAILABLE, "no such device type"};
    return {};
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
    HWND window = parameters && parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    D3DPRESENT_PARAMETERS accepted = parameters ? *parameters : D3DPRESENT_PARAMETERS{};
    Refusal answered = deviceRefusal(adapter, type, window, behaviour, parameters, device);
    if (!answered && faults().createDevice != D3D_OK)
        answered.result = faults().createDevice;
    if (!answered)
        answered = acceptParameters(window, accepted);

    if (device)
        *device = nullptr;
    if (!answered) {
        try {
            *device = new Device(this, window, accepted);
            // A windowed device reports the size and format it chose.
            *parameters = accepted;
        } catch (const std::bad_alloc&) {
            answered = {E_OUTOFMEMORY, "no memory for the device"};
        }
    }
    TRACE_RESULT(
        line, describe(answered) + " " + nameOf(device ? static_cast<Device*>(*device) : nullptr));
    return answered.result;
}

}  // namespace d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion)
{
    size_t line = TRACE_BEGIN("Direct3DCreate9", sdkVersion);
    IDirect3D9* object = nullptr;
    if (sdkVersion == D3D_SDK_VERSION && !d3d9::faults().direct3DCreate9)
        object = new (std::nothrow) d3d9::Direct3D9();
    TRACE_RESULT(line, d3d9::nameOf(object ? static_cast<d3d9::Direct3D9*>(object) : nullptr));
    return object;
}
