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
    void reserve(const Surface&, size_t budget) { composer_.reserve(budget); }
    // The next frame to present.
    void use(Surface& surface, bool discardSwap, bool waitForRetrace);

    std::vector<uint32_t>& pixels() override { return surface_->pixels(); }
    bool prepareStretch(int clientWidth, int clientHeight) override;
    void writeStretched(uint32_t* client, size_t pitch) override;

private:
    Surface* surface_ = nullptr;
    NearestStretch stretch_;
    FrameComposer composer_;
};

}  // namespace d3d9
