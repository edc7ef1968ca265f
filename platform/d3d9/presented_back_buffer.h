// The back buffer as a device hands it to its window: the pixels as drawn,
// or the frame stretched over the client area, drawn there straight from
// what a discard back buffer kept unwritten.
#pragma once

#include "device_window.h"
#include "frame_composer.h"
#include "nearest_stretch.h"
#include "surface.h"

namespace d3d9 {

class PresentedBackBuffer final : public win32::PresentedFrame {
public:
    // Room for the frames of `surface`, which keeps up to `budget` triangles;
    // throws std::bad_alloc, leaving it as it was.
    void reserve(const Surface&, size_t budget)
    {
        composer_.reserve(budget);
        forgetShown();
    }
    // The next frame to present.
    void use(Surface& surface, bool discardSwap, bool waitForRetrace);
    // The next frame is written whole, whatever a window says it shows.
    void forgetShown() { stamp_ = 0; }

    std::vector<uint32_t>& pixels() override { return surface_->pixels(); }
    bool prepareStretch(int clientWidth, int clientHeight) override;
    Written writeStretched(uint32_t* client, size_t pitch, uint64_t shown) override;

private:
    Surface* surface_ = nullptr;
    // What the last write left in the client, named by stamp_: a kept
    // frame of this clear colour whose triangles lay within shownBox_.
    uint64_t stamp_ = 0;
    ClientBox shownBox_{0, 0, 0, 0};
    uint32_t shownClear_ = 0;
    int shownSource_[2] = {0, 0}, shownTarget_[2] = {0, 0};
    NearestStretch stretch_;
    FrameComposer composer_;
};

}  // namespace d3d9
