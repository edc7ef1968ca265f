#include "presented_back_buffer.h"

#include <cstring>
#include <new>

namespace d3d9 {

void PresentedBackBuffer::use(Surface& surface, bool waitForRetrace)
{
    surface_ = &surface;
    width_ = surface.width();
    height_ = surface.height();
    waitForVerticalSync_ = waitForRetrace;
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

std::optional<win32::PresentedFrame::Written> PresentedBackBuffer::writeInto(
    uint32_t* target, size_t pitch, int width, int height, uint64_t shown)
{
    // The one choice of path. A kept frame is drawn straight into the
    // target at any size, never into the back buffer: at its own size too,
    // where drawing it into the back buffer first would cost a copy of every
    // pixel more. Any other frame is the back buffer as drawn, written whole.
    const bool atItsSize = width == width_ && height == height_;
    const bool composed = keptFrame();
    // The back buffer's own size needs no tables unless the frame is drawn
    // through them.
    if (composed || !atItsSize) {
        try {
            stretch_.plan(width_, height_, width, height);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    if (composed)
        return compose(target, pitch, shown);
    return writeWhole(target, pitch, width, height);
}

win32::PresentedFrame::Written PresentedBackBuffer::writeWhole(
    uint32_t* target, size_t pitch, int width, int height)
{
    const std::vector<uint32_t>& pixels = surface_->resolve();
    if (width == width_ && height == height_) {
        const size_t rowBytes = size_t(width) * sizeof(uint32_t);
        for (int y = 0; y < height; ++y)
            std::memcpy(
                target + size_t(y) * pitch, pixels.data() + size_t(y) * size_t(width), rowBytes);
    } else {
        stretch_.apply(PixelRect{pixels.data(), width_, height_}, target, pitch);
    }
    // A frame drawn into the back buffer says nothing of the next.
    stamp_ = 0;
    return Written{RECT{0, 0, width, height}, 0};
}

win32::PresentedFrame::Written PresentedBackBuffer::compose(
    uint32_t* target, size_t pitch, uint64_t shown)
{
    const ClientBox whole{0, 0, stretch_.targetWidth(), stretch_.targetHeight()};
    // Where the target shows this device's last kept frame, of the same
    // clear colour and sizes, only the pixels either frame's triangles can
    // cover may change.
    const ClientBox covered = FrameComposer::coveredBox(*surface_, stretch_);
    const bool known = shown != 0 && shown == stamp_ && surface_->clearColour() == shownClear_
        && shownSource_[0] == width_ && shownSource_[1] == height_ && shownTarget_[0] == whole.right
        && shownTarget_[1] == whole.bottom;
    const ClientBox region = known ? unite(covered, shownBox_) : whole;
    composer_.compose(*surface_, stretch_, target, pitch, region);
    return Written{toRect(region), name(covered, whole.right, whole.bottom)};
}

uint64_t PresentedBackBuffer::name(const ClientBox& covered, int width, int height)
{
    stamp_ = nextStamp();
    shownBox_ = covered;
    shownClear_ = surface_->clearColour();
    shownSource_[0] = width_;
    shownSource_[1] = height_;
    shownTarget_[0] = width;
    shownTarget_[1] = height;
    return stamp_;
}

}  // namespace d3d9
