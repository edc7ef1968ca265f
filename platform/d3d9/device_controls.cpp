// The tests' view into a device: its back buffer as drawn so far, and what
// it keeps of its frame.
#include "d3d9_control.h"
#include "device.h"

namespace d3d9 {

const std::vector<uint32_t>& backBufferPixels(IDirect3DDevice9* device)
{
    return static_cast<Device*>(device)->backBuffer().pixels();
}

size_t keptTriangles(IDirect3DDevice9* device)
{
    return static_cast<Device*>(device)->backBuffer().keptTriangles().size();
}

}  // namespace d3d9
