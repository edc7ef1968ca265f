// The whole back buffer over the whole client area, each target pixel taking
// the source pixel nearest its centre. The tables that say which source row
// and column each target row and column takes are built once per pair of
// sizes, so that a frame of a size already seen allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "span_writer.h"

namespace d3d9 {

// The source index, of `sourceSize`, nearest the centre of target index
// `target` of `targetSize`: floor((target + 1/2) * sourceSize / targetSize),
// in 64 bits so that no size can overflow it.
int64_t nearestSource(int64_t target, int64_t targetSize, int64_t sourceSize);

struct PixelRect {
    const uint32_t* pixels;
    int width, height;  // rows are `width` pixels apart
};

class NearestStretch {
public:
    // The tables for a pair of sizes (each > 0), unless they are there
    // already; throws std::bad_alloc, leaving the tables as they were.
    void plan(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
    // The whole of `source` into `target`, whose rows are `pitch` pixels
    // apart, by the tables of the last plan, which must be for these sizes.
    void apply(const PixelRect& source, uint32_t* target, size_t pitch) const;

    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    // The source row target row `y` takes.
    int sourceRow(int y) const { return rows_[size_t(y)]; }
    // Whether target row `y` takes the source row the row above it takes.
    bool repeatsRow(int y) const { return y > 0 && rows_[size_t(y)] == rows_[size_t(y) - 1]; }
    // Target columns [from, to) of `row` copied from the row `pitch` pixels
    // above it: a repeated row is made once and copied.
    static void repeatRow(uint32_t* row, size_t pitch, int from, int to)
    {
        std::memcpy(row + from, row - pitch + from, size_t(to - from) * sizeof(uint32_t));
    }
    // The first target column that takes source column `x` or one right of
    // it; targetWidth() for x past the last taken.
    int firstTargetColumn(int x) const { return firstTargets_[size_t(x)]; }
    // The first target row that takes source row `y` or one below it;
    // targetHeight() for y past the last taken.
    int firstTargetRow(int y) const { return firstTargetRows_[size_t(y)]; }
    // Which source column each target column takes, for shading a row
    // straight into its target columns.
    ColumnSampling sampling() const
    {
        return ColumnSampling{columns_.data(), firstTargets_.data(), straightEnds_.data(),
            targetWidth_ <= sourceWidth_, everyOther_};
    }
    // Target columns [from, to) of one row, each the source column its
    // table gives from `source`, a row of the source's width.
    void stretchColumns(const uint32_t* source, uint32_t* target, int from, int to) const;

private:
    // Target columns that take consecutive source columns, copied whole.
    struct Run {
        int target, source, length;
    };
    int sourceWidth_ = 0, sourceHeight_ = 0, targetWidth_ = 0, targetHeight_ = 0;
    std::vector<int> rows_;  // source row of each target row
    std::vector<int> columns_;  // source column of each target column, and seven more
    std::vector<int> firstTargets_;  // per source column and one past the last
    std::vector<int> straightEnds_;  // per source column and one past the last
    std::vector<int> firstTargetRows_;  // per source row and one past the last
    std::vector<Run> runs_;  // used where runs are long enough to pay for a copy each
    bool byRuns_ = false;
    bool everyOther_ = false;  // each target column two source columns on from the last
};

}  // namespace d3d9
