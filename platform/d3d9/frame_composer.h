// A discard frame drawn straight at the size it is shown. For each row of
// the client area, the back-buffer row the nearest stretch samples is drawn
// from the kept clear and triangles into one row of scratch, between the
// first and last pixel any triangle covers there, and only the sampled
// columns of that stretch are copied out; the rest of the row takes the
// clear colour. The back buffer itself is never written, and every pixel
// shown is the one an eager clear-then-draw followed by the stretch gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nearest_stretch.h"
#include "rasteriser.h"

namespace d3d9 {

class Surface;

class FrameComposer {
public:
    // Room for frames of a surface `width` pixels wide keeping up to
    // `budget` triangles; throws std::bad_alloc, leaving it as it was.
    void reserve(int width, size_t budget);

    // `surface`'s kept frame through `stretch`, planned from the surface's
    // size, into target rows `pitch` pixels apart. Allocates nothing.
    void compose(
        const Surface& surface, const NearestStretch& stretch, uint32_t* target, size_t pitch);

private:
    struct Span {
        int64_t first, last;
    };
    std::vector<uint32_t> row_;  // one back-buffer row
    std::vector<RowSpans> spans_;  // each kept triangle's rows, from its top
    std::vector<int> nextRow_;  // the row each of spans_ gives next
    std::vector<Span> onRow_;  // each kept triangle's span on the row at hand
};

}  // namespace d3d9
