// The tests' view into a device: its back buffer as drawn so far, what it
// keeps of its frame, and how devices made from now on draw theirs.
#include "d3d9_control.h"
#include "device.h"

namespace d3d9 {

namespace {

FrameDrawing& drawingAskedFor()
{
    static FrameDrawing drawing = FrameDrawing::Kept;
    return drawing;
}

}  // namespace

FrameDrawing drawingForNewDevices()
{
    return drawingAskedFor();
}

void keepFrames(bool keep)
{
    drawingAskedFor() = keep ? FrameDrawing::Kept : FrameDrawing::AtOnce;
}

const std::vector<uint32_t>& backBufferPixels(IDirect3DDevice9* device)
{
    return static_cast<Device*>(device)->backBuffer().resolve();
}

size_t keptTriangles(IDirect3DDevice9* device)
{
    return static_cast<Device*>(device)->backBuffer().keptTriangles().size();
}

}  // namespace d3d9
