// Writing the pixels of one row: runs of one colour, and spans of
// perspective-correct colour, four (or, where the CPU has it, eight) at a
// time. Every routine gives the same pixels whichever instructions it uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3d9 {

// An affine function of the pixel position, value = dx * x + dy * y + c.
struct Plane {
    double dx, dy, c;
    double at(int x, int y) const { return dx * x + dy * y + c; }
};

// `count` pixels of `colour` from `out`.
void fillPixels(uint32_t* out, size_t count, uint32_t colour);

// `count` pixels from (x, y) rightwards: each channel (b, g, r) over w is
// planes[0..2], 1/w is planes[3]; each channel is their quotient, rounded
// to the nearest integer and clamped to 0..255.
void shadeSpan(uint32_t* out, int count, const Plane (&planes)[4], int x, int y);
// The same with SSE2 alone, whatever the CPU has, for comparing the two.
void shadeSpanSse2(uint32_t* out, int count, const Plane (&planes)[4], int x, int y);

}  // namespace d3d9
