// The back buffer as a device hands it to its window: written whole, the
// pixels as drawn at any size, or, while a discard frame is still its clear
// and the triangles kept after it, drawn straight at the size it is shown.
#pragma once

#include "device_window.h"
#include "frame_composer.h"
#include "nearest_stretch.h"
#include "surface.h"

namespace d3d9 {

class PresentedBackBuffer final : public win32::PresentedFrame {
public:
    // Room for the frames of a surface that keeps up to `budget` triangles,
    // presented by a swap chain that keeps its back buffer or not; throws
    // std::bad_alloc, leaving it as it was.
    void reserve(size_t budget, bool keepsBackBuffer)
    {
        composer_.reserve(budget);
        keepsBackBuffer_ = keepsBackBuffer;
        forgetShown();
    }
    // The next frame to present.
    void use(Surface& surface, bool waitForRetrace);
    // The next frame is written whole, whatever a window says it shows.
    void forgetShown() { stamp_ = 0; }

    std::optional<Written> writeInto(
        uint32_t* target, size_t pitch, int width, int height, uint64_t shown) override;

private:
    // A discard frame still held as its clear and the triangles kept after
    // it, which can be drawn from them at any size.
    bool keptFrame() const { return !keepsBackBuffer_ && surface_->clearPending(); }
    Written writeWhole(uint32_t* target, size_t pitch, int width, int height);
    Written compose(uint32_t* target, size_t pitch, uint64_t shown);
    // Names the picture a write left: a kept frame whose triangles lay
    // within `covered` of a target of `width` x `height`.
    uint64_t name(const ClientBox& covered, int width, int height);

    Surface* surface_ = nullptr;
    bool keepsBackBuffer_ = true;
    // What the last write left in the target, named by stamp_: a kept
    // frame of this clear colour whose triangles lay within shownBox_.
    uint64_t stamp_ = 0;
    ClientBox shownBox_{0, 0, 0, 0};
    uint32_t shownClear_ = 0;
    int shownSource_[2] = {0, 0}, shownTarget_[2] = {0, 0};
    NearestStretch stretch_;
    FrameComposer composer_;
};

}  // namespace d3d9
