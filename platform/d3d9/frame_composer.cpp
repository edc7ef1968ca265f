/*
 * Draws a surface's kept triangles into target rows, scaling as it goes. compose() rewinds the
 * per-triangle state, fills the region with the clear colour, then walks the target rows
 * downwards, copying a repeated row or writing the spans spansOnRow() finds. That state is three
 * vectors parallel to the kept list, so reserve() must first have been given a budget at least as
 * large as the list for compose() not to allocate.
 */
#include "frame_composer.h"

#include <algorithm>
#include <climits>

#include "span_writer.h"
#include "surface.h"

namespace d3d9 {

// An empty box must not take part in the minimum: {0,0,0,0} with {10,10,20,20} would otherwise
// stretch to {0,0,20,20}.
ClientBox unite(const ClientBox& a, const ClientBox& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return ClientBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom)};
}

void FrameComposer::reserve(size_t budget)
{
    // All three allocations are made on locals, and the swaps cannot throw, so a failure part-way
    // leaves the members untouched.
    std::vector<RowSpans> spans;
    spans.reserve(budget);
    std::vector<int> nextRow;
    nextRow.reserve(budget);
    std::vector<Span> onRow;
    onRow.reserve(budget);
    spans_.swap(spans);
    nextRow_.swap(nextRow);
    onRow_.swap(onRow);
}

ClientBox FrameComposer::keptBox(const Surface& surface)
{
    const std::vector<PreparedTriangle>& kept = surface.keptTriangles();
    if (kept.empty())
        return ClientBox{0, 0, 0, 0};
    PixelBox box = kept.front().box;
    for (const PreparedTriangle& triangle : kept) {
        box.minX = std::min(box.minX, triangle.box.minX);
        box.minY = std::min(box.minY, triangle.box.minY);
        box.maxX = std::max(box.maxX, triangle.box.maxX);
        box.maxY = std::max(box.maxY, triangle.box.maxY);
    }
    // Triangle boxes include their last pixel and ClientBox excludes it: columns 3 to 5 become [3,
    // 6).
    return ClientBox{box.minX, box.minY, box.maxX + 1, box.maxY + 1};
}

ClientBox FrameComposer::coveredBox(const Surface& surface, const NearestStretch& stretch)
{
    const ClientBox box = keptBox(surface);
    if (box.empty())
        return box;
    return ClientBox{stretch.firstTargetColumn(box.left), stretch.firstTargetRow(box.top),
        stretch.firstTargetColumn(box.right), stretch.firstTargetRow(box.bottom)};
}

void FrameComposer::compose(const Surface& surface, const NearestStretch& stretch, uint32_t* target,
    size_t pitch, const ClientBox& region)
{
    if (region.empty())
        return;
    const std::vector<PreparedTriangle>& kept = surface.keptTriangles();
    startRows(kept);
    fillRegion(target, pitch, region, surface.clearColour());
    const ColumnSampling sampling = stretch.sampling();
    int from = 0, to = 0;  // the columns the last row made covers
    for (int y = region.top; y < region.bottom; ++y) {
        uint32_t* out = target + size_t(y) * pitch;
        // The region's first row is always made afresh, since the row above it was not written by
        // this call.
        if (y > region.top && stretch.repeatsRow(y)) {
            NearestStretch::repeatRow(out, pitch, from, to);
            continue;
        }
        const int source = stretch.sourceRow(y);
        // Reset before the early exit, so that repeats of a row without spans copy no columns and
        // keep the fill.
        from = to = 0;
        int64_t lo, hi;
        if (!spansOnRow(kept, source, lo, hi))
            continue;
        // The columns that sample the row's spans: within the region, since
        // the kept triangles' box is.
        from = stretch.firstTargetColumn(int(lo));
        to = stretch.firstTargetColumn(int(hi) + 1);
        // Spans are written in kept order, so where triangles overlap the later one is written
        // last.
        for (size_t i = 0; i < kept.size(); ++i)
            if (onRow_[i].first <= onRow_[i].last)
                writeSampledSpan(
                    out, kept[i], int(onRow_[i].first), int(onRow_[i].last), source, sampling);
    }
}

void FrameComposer::startRows(const std::vector<PreparedTriangle>& kept)
{
    // Within the capacity reserved for the surface's budget.
    spans_.clear();
    nextRow_.clear();
    onRow_.assign(kept.size(), Span{1, 0});
    for (const PreparedTriangle& triangle : kept) {
        spans_.emplace_back(triangle);
        nextRow_.push_back(triangle.box.minY);
    }
}

void FrameComposer::fillRegion(
    uint32_t* target, size_t pitch, const ClientBox& region, uint32_t clear)
{
    // In one run where the region's rows are whole and adjacent: the C
    // library's fill writes whole lines at its full rate, which many short
    // runs do not reach.
    const size_t regionWidth = size_t(region.right - region.left);
    if (regionWidth == pitch)
        fillPixels(target + size_t(region.top) * pitch,
            regionWidth * size_t(region.bottom - region.top), clear);
    else
        for (int y = region.top; y < region.bottom; ++y)
            fillPixels(target + size_t(y) * pitch + size_t(region.left), regionWidth, clear);
}

bool FrameComposer::spansOnRow(
    const std::vector<PreparedTriangle>& kept, int source, int64_t& lo, int64_t& hi)
{
    // Rows sampled only grow from the top down, so each triangle's spans
    // are stepped forward only.
    lo = INT_MAX;
    // Stays at -1 when no triangle covers a pixel, which the return value tests.
    hi = -1;
    for (size_t i = 0; i < kept.size(); ++i) {
        Span& span = onRow_[i];
        span = Span{1, 0};
        if (source < kept[i].box.minY || source > kept[i].box.maxY)
            continue;
        // Skipped rows must still be stepped through, one next() for each increment: with nextRow_
        // at 10 and source 13, rows 10 to 12 are discarded, the call after the loop gives row 13,
        // and nextRow_ ends at 14.
        for (; nextRow_[i] < source; ++nextRow_[i])
            spans_[i].next(span.first, span.last);
        spans_[i].next(span.first, span.last);
        ++nextRow_[i];
        if (span.first <= span.last) {
            lo = std::min(lo, span.first);
            hi = std::max(hi, span.last);
        }
    }
    return hi >= 0;
}

}  // namespace d3d9
