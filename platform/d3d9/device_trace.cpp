/*
 * Turns Direct3D 9 argument structures into single-line text for the call trace. Both functions
 * accept null, so a call can be traced before its arguments have been checked, as CreateDevice
 * does.
 */
#include "device_trace.h"

#include "call_trace.h"
#include "device_window.h"

namespace d3d9 {

std::string formatParameters(const D3DPRESENT_PARAMETERS* p)
{
    if (!p)
        return "null";
    // Enumerations and flags are written as plain decimal numbers, not names: D3DFMT_X8R8G8B8
    // appears as BackBufferFormat=22, and a Windowed of TRUE as 1.
    return "{BackBufferWidth=" + std::to_string(p->BackBufferWidth)
        + ", BackBufferHeight=" + std::to_string(p->BackBufferHeight)
        + ", BackBufferFormat=" + std::to_string(p->BackBufferFormat)
        + ", BackBufferCount=" + std::to_string(p->BackBufferCount)
        + ", MultiSampleType=" + std::to_string(p->MultiSampleType) + ", MultiSampleQuality="
        + std::to_string(p->MultiSampleQuality) + ", SwapEffect=" + std::to_string(p->SwapEffect)
        + ", hDeviceWindow=" + win32::formatWindow(p->hDeviceWindow)
        + ", Windowed=" + std::to_string(p->Windowed) + ", EnableAutoDepthStencil="
        + std::to_string(p->EnableAutoDepthStencil) + ", AutoDepthStencilFormat="
        + std::to_string(p->AutoDepthStencilFormat) + ", Flags=" + std::to_string(p->Flags)
        + ", FullScreen_RefreshRateInHz=" + std::to_string(p->FullScreen_RefreshRateInHz)
        + ", PresentationInterval=" + std::to_string(p->PresentationInterval) + "}";
}

std::string formatMatrix(const D3DMATRIX* matrix)
{
    return matrix ? trace::matrix(matrix->m) : std::string("null");
}

}  // namespace d3d9
