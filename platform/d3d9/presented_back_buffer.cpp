#include "presented_back_buffer.h"

#include <new>

namespace d3d9 {

void PresentedBackBuffer::use(Surface& surface, bool discardSwap, bool waitForRetrace)
{
    surface_ = &surface;
    width = surface.width();
    height = surface.height();
    discard = discardSwap;
    waitForVerticalSync = waitForRetrace;
}

bool PresentedBackBuffer::prepareStretch(int clientWidth, int clientHeight)
{
    try {
        stretch_.plan(width, height, clientWidth, clientHeight);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void PresentedBackBuffer::writeStretched(uint32_t* client, size_t pitch)
{
    // A copy or flip chain keeps its back buffer, so it is written as drawn;
    // a discard one need not be written at all.
    if (discard && surface_->clearPending())
        composer_.compose(*surface_, stretch_, client, pitch,
            ClientBox{0, 0, stretch_.targetWidth(), stretch_.targetHeight()});
    else
        stretch_.apply(PixelRect{surface_->pixels().data(), width, height}, client, pitch);
}

}  // namespace d3d9
