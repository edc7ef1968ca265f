// A discard frame drawn straight at the size it is shown. The clear goes
// straight into the client rows, and each covered span of each sampled row
// is shaded straight into the client columns that sample it; a row the
// stretch repeats is copied from the row just made. The back buffer itself
// is never written, and every pixel shown is the one an eager clear-then-draw
// followed by the stretch gives. A frame can be written within a box of the
// client alone, where the rest already shows what it would be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nearest_stretch.h"
#include "rasteriser.h"

namespace d3d9 {

class Surface;

// Client pixels [left, right) x [top, bottom).
struct ClientBox {
    int left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

// The smallest box holding both.
ClientBox unite(const ClientBox& a, const ClientBox& b);

class FrameComposer {
public:
    // Room for frames keeping up to `budget` triangles; throws
    // std::bad_alloc, leaving it as it was.
    void reserve(size_t budget);

    // The client pixels they can cover through `stretch`.
    static ClientBox coveredBox(const Surface& surface, const NearestStretch& stretch);
    // `surface`'s kept frame through `stretch`, planned from the surface's
    // size, into target rows `pitch` pixels apart: only the pixels within
    // `region`, which holds coveredBox(). Allocates nothing.
    void compose(const Surface& surface, const NearestStretch& stretch, uint32_t* target,
        size_t pitch, const ClientBox& region);

private:
    // The back-buffer pixels `surface`'s kept triangles can cover; empty
    // where it keeps none.
    static ClientBox keptBox(const Surface& surface);
    struct Span {
        int64_t first, last;
    };
    // Each kept triangle's rows from its top.
    void startRows(const std::vector<PreparedTriangle>& kept);
    // The clear colour over the whole region.
    static void fillRegion(uint32_t* target, size_t pitch, const ClientBox& region, uint32_t clear);
    // Each kept triangle's span on back-buffer row `source` into onRow_;
    // false where none covers a pixel, else the columns [lo, hi] they span.
    bool spansOnRow(
        const std::vector<PreparedTriangle>& kept, int source, int64_t& lo, int64_t& hi);
    std::vector<RowSpans> spans_;  // each kept triangle's rows, from its top
    std::vector<int> nextRow_;  // the row each of spans_ gives next
    std::vector<Span> onRow_;  // each kept triangle's span on the row at hand
};

}  // namespace d3d9
