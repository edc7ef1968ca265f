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

// The first failed check decides the reason reported, so the order matters when several arguments
// are wrong. The null check on the parameters also comes before anything that depends on them.
Refusal deviceRefusal(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviour,
    const D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    DWORD processing = behaviour & VERTEX_PROCESSING;
    if (!device)
        return refuse(Reason::NoOutPointer);
    if (!parameters)
        return refuse(Reason::NoParameters);
    if (Refusal refused = windowRefusal(window))
        return refused;
    if (!processing)
        return refuse(Reason::NoVertexProcessing);
    // Clearing the lowest set bit leaves something only if two or more were set: software with
    // hardware is 0x60, and 0x60 & 0x5F is 0x40, while software alone gives 0x20 & 0x1F, which is
    // 0. Zero would pass too, hence the separate test before it.
    if (processing & (processing - 1))
        return refuse(Reason::MoreThanOneVertexProcessing);
    if (adapter != D3DADAPTER_DEFAULT)
        return refuse(Reason::NoSuchAdapter);
    if (type != D3DDEVTYPE_HAL)
        return refuse(Reason::NoSuchDeviceType);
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
    // The device window takes precedence over the focus window. This runs before any check, so
    // null parameters must be tolerated here and on the next line.
    HWND window = parameters && parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    // Work goes on in a copy, so the caller's structure stays as it was unless a device is made.
    D3DPRESENT_PARAMETERS accepted = parameters ? *parameters : D3DPRESENT_PARAMETERS{};
    // Misuse first, then an injected failure, then the parameters (whose
    // window deviceRefusal has checked).
    Refusal answered = deviceRefusal(adapter, type, window, behaviour, parameters, device);
    if (!answered)
        answered = Refusal{faults().createDevice};
    if (!answered)
        answered = acceptParameters(window, accepted);

    // Cleared before the attempt, so each failure, running out of memory included, leaves the
    // caller a null device, which the trace below also reads.
    if (device)
        *device = nullptr;
    if (!answered) {
        try {
            *device = new Device(this, window, accepted, drawingForNewDevices());
            // A windowed device reports the size and format it chose.
            *parameters = accepted;
        } catch (const std::bad_alloc&) {
            answered = refuse(Reason::NoMemoryForDevice);
        }
    }
    return answer(line, answered,
        [&] { return " " + nameOf(device ? static_cast<Device*>(*device) : nullptr); });
}

}  // namespace d3d9

// With no HRESULT to return, a wrong SDK version, an injected failure and a failed allocation of
// the object all come back as null.
IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion)
{
    size_t line = TRACE_BEGIN("Direct3DCreate9", sdkVersion);
    IDirect3D9* object = nullptr;
    if (sdkVersion == D3D_SDK_VERSION && !d3d9::faults().direct3DCreate9)
        object = new (std::nothrow) d3d9::Direct3D9();
    TRACE_RESULT(line, d3d9::nameOf(object ? static_cast<d3d9::Direct3D9*>(object) : nullptr));
    return object;
}
