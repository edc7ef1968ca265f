// Triangles from the vertex buffer to pixels: each vertex transformed to
// clip space, each triangle clipped, divided and placed in fixed point, and
// rasterised by its edge functions one row's span at a time.
#include "pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clipper.h"
#include "rasteriser.h"

namespace d3d9 {
namespace {

// Screen positions are kept within 2^22 pixels of the origin, so in fixed
// point they are below 2^30, their differences below 2^31 and every edge
// function, a difference of two products of those, below 2^63. Inside the
// guard band that holds for any viewport up to 2^19 pixels; a polygon
// beyond it is not drawn.
const float MAX_SCREEN = float(1 << 22);
// Past a ratio of 2^64 between two vertices' w a vertex's colour shows on no
// pixel inside the edge facing it, and 1/w stays far from float's limits.
const float MIN_INV_W = 0x1p-64f;

void transform(const float in[4], const D3DMATRIX& m, float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
}

// The vertex in clip space; false where a coordinate is not finite (a NaN
// or infinite input, or a transform that overflows), which has no place on
// screen.
bool toClipSpace(
    const uint8_t* vertex, const VertexLayout& layout, const DrawState& state, ClipVertex& v)
{
    float position[4] = {0, 0, 0, 1}, world[4], view[4], clip[4];
    std::memcpy(position, vertex + layout.position, 3 * sizeof(float));
    D3DCOLOR colour;
    std::memcpy(&colour, vertex + layout.colour, sizeof(colour));
    transform(position, state.world, world);
    transform(world, state.view, view);
    transform(view, state.projection, clip);
    v = {clip[0], clip[1], clip[2], clip[3], {}};
    // Lit with no lights, no ambient and the default material: black.
    if (state.lighting)
        colour = 0;
    for (int i = 0; i < 3; ++i)
        v.colour[i] = double((colour >> (8 * i)) & 0xFF);
    return std::isfinite(clip[0]) && std::isfinite(clip[1]) && std::isfinite(clip[2])
        && std::isfinite(clip[3]);
}

// The divide and the viewport. A clipped vertex has |x|, |y| <= 8 w and
// w >= 0; w is 0 only at the eye, where a triangle is seen edge on. x, y
// and w are first scaled by 2^-wExponent, which brings w to [0.5, 1): for a
// w in float's normal range that changes no bit of the float arithmetic
// below, and it keeps a w of 1e-39, whose inverse is beyond float, as exact
// as any other. s.invW is left as the inverse of the scaled w. False where
// the position has no place in fixed point.
bool toScreen(const ClipVertex& v, const Viewport& vp, ScreenVertex& s, int& wExponent)
{
    if (!(v.w > 0))
        return false;
    std::frexp(v.w, &wExponent);
    s.invW = 1.0f / float(std::ldexp(v.w, -wExponent));
    float ndcX = float(std::ldexp(v.x, -wExponent)) * s.invW;
    float ndcY = float(std::ldexp(v.y, -wExponent)) * s.invW;
    float x = vp.x + (1.0f + ndcX) * 0.5f * float(vp.width);
    float y = vp.y + (1.0f - ndcY) * 0.5f * float(vp.height);
    if (!(std::abs(x) < MAX_SCREEN && std::abs(y) < MAX_SCREEN))
        return false;
    s.x = std::llround(x * SUBPIXEL_SCALE);
    s.y = std::llround(y * SUBPIXEL_SCALE);
    return true;
}

// 1/w and the colour over w of a polygon's vertices, all scaled by the one
// power of two that brings the largest 1/w near 1: unscaled, a w of 1e-37
// makes the colour over w overflow float. The interpolation divides the
// common scale out again, and for w within float's range the products are
// those of the unscaled values, bit for bit, times the scale.
void perspectiveWeights(
    const ClipVertex* polygon, int count, const int* wExponent, ScreenVertex* screen)
{
    int smallest = *std::min_element(wExponent, wExponent + count);
    for (int i = 0; i < count; ++i) {
        float invW = std::max(MIN_INV_W, std::ldexp(screen[i].invW, smallest - wExponent[i]));
        screen[i].invW = invW;
        for (int k = 0; k < 3; ++k)
            screen[i].colourOverW[k] = float(polygon[i].colour[k]) * invW;
    }
}

}  // namespace

void drawPrimitives(Surface& target, const DrawState& state, const uint8_t* vertices,
    const VertexLayout& layout, const Primitives& primitives)
{
    const CornerRule corner = cornerRuleOf(primitives.type);
    if (!corner)
        return;  // a type not drawn: the device refuses it first
    for (UINT t = 0; t < primitives.count; ++t) {
        ClippedPolygon polygon;
        bool finite = true;
        for (int i = 0; i < 3; ++i)
            finite &= toClipSpace(
                vertices + size_t(corner(t, i)) * layout.stride, layout, state, polygon[i]);
        if (!finite)
            continue;
        float flatColour[3];
        std::copy(polygon[0].colour, polygon[0].colour + 3, flatColour);
        int count = clipTriangle(polygon);
        ScreenVertex screen[MAX_CLIPPED];
        int wExponent[MAX_CLIPPED];
        bool placed = count >= 3;
        for (int i = 0; i < count && placed; ++i)
            placed = toScreen(polygon[i], state.viewport, screen[i], wExponent[i]);
        if (!placed)
            continue;
        perspectiveWeights(polygon, count, wExponent, screen);
        // A triangle that is dropped here leaves a pending clear to the next one.
        for (int i = 1; i + 1 < count; ++i)
            if (auto prepared = prepareTriangle(state, target.width(), target.height(), screen[0],
                    screen[i], screen[i + 1], flatColour))
                target.draw(*prepared);
    }
}

}  // namespace d3d9
