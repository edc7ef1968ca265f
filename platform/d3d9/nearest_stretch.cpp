#include "nearest_stretch.h"

#include <algorithm>
#include <cstring>

// Halving takes two loads and a shuffle per four pixels where the compiler
// offers SSE2, four loads elsewhere; the pixels are the same.
#if defined(__SSE2__)
#define QUORVELL_SSE2_STRETCH 1
#include <emmintrin.h>
#endif

namespace d3d9 {

int64_t nearestSource(int64_t target, int64_t targetSize, int64_t sourceSize)
{
    return (2 * target + 1) * sourceSize / (2 * targetSize);
}

void NearestStretch::plan(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && targetWidth == targetWidth_
        && targetHeight == targetHeight_)
        return;
    // Made whole aside and then taken, so that a failed allocation leaves
    // the tables of the last pair.
    std::vector<int> rows(static_cast<size_t>(targetHeight));
    // Seven more, so that eight can be read from any column.
    std::vector<int> columns(static_cast<size_t>(targetWidth) + 7, sourceWidth - 1);
    std::vector<int> firstTargets(static_cast<size_t>(sourceWidth) + 1, targetWidth);
    std::vector<int> firstTargetRows(static_cast<size_t>(sourceHeight) + 1, targetHeight);
    std::vector<Run> runs;
    for (int y = 0; y < targetHeight; ++y) {
        int from = int(nearestSource(y, targetHeight, sourceHeight));
        rows[size_t(y)] = from;
        for (int skipped = y == 0 ? 0 : rows[size_t(y) - 1] + 1; skipped <= from; ++skipped)
            firstTargetRows[size_t(skipped)] = y;
    }
    for (int x = 0; x < targetWidth; ++x) {
        int from = int(nearestSource(x, targetWidth, sourceWidth));
        columns[size_t(x)] = from;
        // Columns only grow from left to right, so the first to take a
        // source column also takes the first for every column skipped.
        for (int skipped = x == 0 ? 0 : columns[size_t(x) - 1] + 1; skipped <= from; ++skipped)
            firstTargets[size_t(skipped)] = x;
        if (!runs.empty() && runs.back().source + runs.back().length == from)
            ++runs.back().length;
        else
            runs.push_back(Run{x, from, 1});
    }
    // Source columns taken by exactly one target column, each to the next
    // target column where the one before it is taken too.
    std::vector<int> straightEnds(static_cast<size_t>(sourceWidth) + 1, sourceWidth);
    for (int x = sourceWidth - 1; x >= 0; --x) {
        bool once = firstTargets[size_t(x) + 1] - firstTargets[size_t(x)] == 1
            && columns[size_t(firstTargets[size_t(x)])] == x;
        straightEnds[size_t(x)] = once ? straightEnds[size_t(x) + 1] : x;
    }
    // A copy per run beats a gather per pixel once runs are a few cache
    // lines long: shrinking a little keeps runs of about width / (lost
    // columns); halving or enlarging makes runs of one.
    bool byRuns = runs.size() * 16 <= size_t(targetWidth);
    if (!byRuns)
        runs.clear();
    // Halving takes every other column: four pixels from two loads and a
    // shuffle instead of four loads through the table.
    bool everyOther = !byRuns && targetWidth >= 4;
    for (int x = 1; x < targetWidth && everyOther; ++x)
        everyOther = columns[size_t(x)] == columns[0] + 2 * x;

    rows_.swap(rows);
    columns_.swap(columns);
    firstTargets_.swap(firstTargets);
    straightEnds_.swap(straightEnds);
    firstTargetRows_.swap(firstTargetRows);
    runs_.swap(runs);
    byRuns_ = byRuns;
    everyOther_ = everyOther;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    targetWidth_ = targetWidth;
    targetHeight_ = targetHeight;
}

void NearestStretch::stretchColumns(
    const uint32_t* source, uint32_t* target, int from, int to) const
{
    if (byRuns_) {
        for (const Run& run : runs_) {
            int begin = std::max(run.target, from);
            int end = std::min(run.target + run.length, to);
            if (begin < end)
                std::memcpy(target + begin, source + run.source + (begin - run.target),
                    size_t(end - begin) * 4);
        }
        return;
    }
    const int* columns = columns_.data();
    int x = from;
    if (everyOther_) {
        // Target pixels x to x + 3 take source columns c, c + 2, c + 4 and
        // c + 6 (c = columns[x]): the first and third of the four from c and
        // the second and fourth of the four from c + 3, which ends at the
        // last of them, so no load passes the row's last sampled pixel.
        for (; x + 4 <= to; x += 4) {
#if QUORVELL_SSE2_STRETCH
            const float* at = reinterpret_cast<const float*>(source + columns[x]);
            __m128 low = _mm_loadu_ps(at), high = _mm_loadu_ps(at + 3);
            _mm_storeu_ps(reinterpret_cast<float*>(target + x),
                _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 2, 0)));
#else
            const uint32_t* at = source + columns[x];
            uint32_t a = at[0], b = at[2], c = at[4], d = at[6];
            target[x] = a;
            target[x + 1] = b;
            target[x + 2] = c;
            target[x + 3] = d;
#endif
        }
    }
    for (; x + 4 <= to; x += 4) {
        uint32_t a = source[columns[x]], b = source[columns[x + 1]];
        uint32_t c = source[columns[x + 2]], d = source[columns[x + 3]];
        target[x] = a;
        target[x + 1] = b;
        target[x + 2] = c;
        target[x + 3] = d;
    }
    for (; x < to; ++x)
        target[x] = source[columns[x]];
}

void NearestStretch::apply(const PixelRect& source, uint32_t* target, size_t pitch) const
{
    for (int y = 0; y < targetHeight_; ++y) {
        uint32_t* row = target + size_t(y) * pitch;
        if (repeatsRow(y))
            repeatRow(row, pitch, 0, targetWidth_);
        else
            stretchColumns(source.pixels + size_t(rows_[size_t(y)]) * size_t(source.width), row, 0,
                targetWidth_);
    }
}

}  // namespace d3d9
