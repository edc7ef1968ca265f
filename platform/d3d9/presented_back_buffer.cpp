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

namespace {

// Stamps name pictures across every device of the process.
uint64_t nextStamp()
{
    static uint64_t last = 0;
    return ++last;
}

RECT toRect(const ClientBox& box)
{
    return RECT{box.left, box.top, box.right, box.bottom};
}

}  // namespace

win32::PresentedFrame::Written PresentedBackBuffer::writeStretched(
    uint32_t* client, size_t pitch, uint64_t shown)
{
    const ClientBox whole{0, 0, stretch_.targetWidth(), stretch_.targetHeight()};
    // A copy or flip chain keeps its back buffer, so it is written as drawn;
    // a discard one need not be written at all.
    if (!discard || !surface_->clearPending()) {
        stretch_.apply(PixelRect{surface_->pixels().data(), width, height}, client, pitch);
        stamp_ = 0;
        return Written{toRect(whole), 0};
    }
    // Where the client shows this device's last kept frame, of the same
    // clear colour and sizes, only the pixels either frame's triangles can
    // cover may change.
    const ClientBox covered = FrameComposer::coveredBox(*surface_, stretch_);
    const bool known = shown != 0 && shown == stamp_ && surface_->clearColour() == shownClear_
        && shownSource_[0] == width && shownSource_[1] == height && shownTarget_[0] == whole.right
        && shownTarget_[1] == whole.bottom;
    const ClientBox region = known ? unite(covered, shownBox_) : whole;
    composer_.compose(*surface_, stretch_, client, pitch, region);
    stamp_ = nextStamp();
    shownBox_ = covered;
    shownClear_ = surface_->clearColour();
    shownSource_[0] = width;
    shownSource_[1] = height;
    shownTarget_[0] = whole.right;
    shownTarget_[1] = whole.bottom;
    return Written{toRect(region), stamp_};
}

}  // namespace d3d9
