// Writing the pixels of one row: runs of one colour, and spans of
// perspective-correct colour, eight at a time. Every routine gives the same
// pixels whichever instructions it uses, on every CPU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "span_kernel_control.h"

namespace d3d9 {

// An affine function of the pixel position, value = dx * x + dy * y + c.
struct Plane {
    double dx, dy, c;
    double at(int x, int y) const { return dx * x + dy * y + c; }
};

// `count` pixels of `colour` from `out`.
void fillPixels(uint32_t* out, size_t count, uint32_t colour);

// Each channel (b, g, r) over w as planes[0..2] and 1/w as planes[3], with
// what every span of a triangle shares worked out once: how far each of
// eight lanes lies from a span's first pixel, and the step of eight pixels.
struct SpanPlanes {
    explicit SpanPlanes(const Plane (&planes)[4]);
    Plane planes[4];
    alignas(32) float laneOffset[4][8];  // j * dx for lane j, in float
    float step[4];  // 8 * dx
};

// `count` pixels from (x, y) rightwards: each channel is its plane over
// 1/w's, rounded to the nearest integer and clamped to 0..255, by the kernel
// in use (span_kernel_control.h).
void shadeSpan(uint32_t* out, int count, const SpanPlanes& planes, int x, int y);
// The same by one kernel, for comparing them: null where this build or CPU
// lacks it.
using SpanShader = void (*)(uint32_t* out, int count, const SpanPlanes& planes, int x, int y);
SpanShader spanShader(SpanKernel kernel);

// Which source column each column of a row shown at another width takes:
// target column x takes source column columns[x], and firstTargets[s] is
// the first target column that takes s or one right of it (one entry past
// the source's last column). Columns only grow from left to right.
// straightEnd[s] is the first source column from s on that is not taken by
// exactly one target column: source columns [s, straightEnd[s]) go to
// consecutive target columns. columns[] may be read up to seven entries
// past the target's last column.
struct ColumnSampling {
    const int* columns;
    const int* firstTargets;
    const int* straightEnd;
    bool narrower;  // no source column is taken twice
    bool everyOther;  // columns[x] == columns[0] + 2 * x
};

// Source pixels [first, last] of row y, each the pixel shadeSpan gives
// there, written only to the target columns that take them, into `out`, a
// target row indexed by its own x. Each lane is stepped as shadeSpan steps
// it; only the lanes some target column takes are divided and stored.
void shadeSampledSpan(uint32_t* out, int first, int last, const SpanPlanes& planes, int y,
    const ColumnSampling& sampling);
// The same by one kernel, for comparing them: null where this build or CPU
// lacks it.
using SampledSpanShader = void (*)(uint32_t* out, int first, int last, const SpanPlanes& planes,
    int y, const ColumnSampling& sampling);
SampledSpanShader sampledSpanShader(SpanKernel kernel);

}  // namespace d3d9
