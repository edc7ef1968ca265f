#include "frame_composer.h"

#include <climits>
#include <cstring>

#include "span_writer.h"
#include "surface.h"

namespace d3d9 {

void FrameComposer::reserve(int width, size_t budget)
{
    std::vector<uint32_t> row(size_t(width) + 1);
    std::vector<RowSpans> spans;
    spans.reserve(budget);
    std::vector<int> nextRow;
    nextRow.reserve(budget);
    std::vector<Span> onRow;
    onRow.reserve(budget);
    row_.swap(row);
    spans_.swap(spans);
    nextRow_.swap(nextRow);
    onRow_.swap(onRow);
}

void FrameComposer::compose(
    const Surface& surface, const NearestStretch& stretch, uint32_t* target, size_t pitch)
{
    const std::vector<PreparedTriangle>& kept = surface.keptTriangles();
    const uint32_t clear = surface.clearColour();
    // Within the capacity reserved for the surface's budget.
    spans_.clear();
    nextRow_.clear();
    onRow_.assign(kept.size(), Span{1, 0});
    for (const PreparedTriangle& triangle : kept) {
        spans_.emplace_back(triangle);
        nextRow_.push_back(triangle.box.minY);
    }

    const int width = stretch.targetWidth();
    const size_t rowBytes = size_t(width) * sizeof(uint32_t);
    uint32_t* scratch = row_.data();
    int previous = -1;
    for (int y = 0; y < stretch.targetHeight(); ++y) {
        uint32_t* out = target + size_t(y) * pitch;
        // Rows sampled only grow from the top down, so each triangle's
        // spans are stepped forward only.
        const int source = stretch.sourceRow(y);
        if (source == previous) {
            std::memcpy(out, out - pitch, rowBytes);
            continue;
        }
        previous = source;
        int64_t lo = INT_MAX, hi = -1;
        size_t spans = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            Span& span = onRow_[i];
            span = Span{1, 0};
            if (source < kept[i].box.minY || source > kept[i].box.maxY)
                continue;
            for (; nextRow_[i] < source; ++nextRow_[i])
                spans_[i].next(span.first, span.last);
            spans_[i].next(span.first, span.last);
            ++nextRow_[i];
            if (span.first <= span.last) {
                ++spans;
                lo = std::min(lo, span.first);
                hi = std::max(hi, span.last);
            }
        }
        if (hi < 0) {
            fillPixels(out, size_t(width), clear);
            continue;
        }
        // One span covers all it bounds; between several the clear shows.
        if (spans > 1)
            fillPixels(scratch + lo, size_t(hi - lo + 1), clear);
        for (size_t i = 0; i < kept.size(); ++i)
            if (onRow_[i].first <= onRow_[i].last)
                writeSpan(scratch, kept[i], int(onRow_[i].first), int(onRow_[i].last), source);
        const int from = stretch.firstTargetColumn(int(lo));
        const int to = stretch.firstTargetColumn(int(hi) + 1);
        fillPixels(out, size_t(from), clear);
        stretch.stretchColumns(scratch, out, from, to);
        fillPixels(out + to, size_t(width - to), clear);
    }
}

}  // namespace d3d9
