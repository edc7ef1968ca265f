// Triangles from the vertex buffer to pixels: each vertex transformed to
// clip space, each triangle clipped, divided and placed in fixed point, and
// rasterised by its edge functions one row's span at a time.
#include "pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <optional>

#include "clipper.h"
#include "span_writer.h"

namespace d3d9 {
namespace {

// A vertex on screen: position in 1/256 pixel, 1/w and the colour over w,
// for perspective-correct interpolation. 1/w is scaled alike in a polygon's
// vertices, which the interpolation does not see.
struct ScreenVertex {
    int64_t x, y;
    float invW;
    float colourOverW[3];
};

const int SUBPIXEL_BITS = 8;
const float SUBPIXEL_SCALE = float(1 << SUBPIXEL_BITS);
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
bool toClipSpace(const uint8_t* vertex, const DrawState& state, ClipVertex& v)
{
    float position[4] = {0, 0, 0, 1}, world[4], view[4], clip[4];
    std::memcpy(position, vertex, 3 * sizeof(float));
    D3DCOLOR colour;
    std::memcpy(&colour, vertex + 3 * sizeof(float), sizeof(colour));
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

// Edge function of a->b at p, positive inside a clockwise (on screen) triangle.
int64_t edge(const ScreenVertex& a, const ScreenVertex& b, int64_t px, int64_t py)
{
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Pixels exactly on a top or left edge are drawn, on the others not. Edge
// values are exact integers (fixed point), so adding -1 turns the inside
// test e >= 0 into e > 0 for the other edges: no epsilon could do the same.
int64_t topLeftBias(const ScreenVertex& a, const ScreenVertex& b)
{
    bool top = a.y == b.y && b.x > a.x;
    bool left = b.y < a.y;
    return (top || left) ? 0 : -1;
}

// Colour channels (b, g, r) to an X8R8G8B8 pixel; the unused byte stays 0.
uint32_t toColour(const float colour[3])
{
    uint32_t packed = 0;
    for (int i = 0; i < 3; ++i) {
        float c = std::min(255.0f, std::max(0.0f, colour[i]));
        packed |= uint32_t(std::lrint(c)) << (8 * i);
    }
    return packed;
}

int64_t floorDiv(int64_t a, int64_t b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// floor(value / divisor) for one edge along the rows: `value` grows by the
// same step on every row, so the quotient is carried forward with its
// remainder instead of divided again.
class SteppedQuotient {
public:
    SteppedQuotient(int64_t value, int64_t divisor, int64_t step)  // divisor > 0
        : divisor_(divisor)
        , quotient_(floorDiv(value, divisor))
        , remainder_(value - quotient_ * divisor)
        , stepQuotient_(floorDiv(step, divisor))
        , stepRemainder_(step - stepQuotient_ * divisor)
    {
    }
    int64_t quotient() const { return quotient_; }
    void next()
    {
        quotient_ += stepQuotient_;
        remainder_ += stepRemainder_;
        if (remainder_ >= divisor_) {
            remainder_ -= divisor_;
            ++quotient_;
        }
    }

private:
    int64_t divisor_, quotient_, remainder_, stepQuotient_, stepRemainder_;
};

// The triangle turned clockwise on screen (y down), or false where it has
// no area or the cull mode drops it. `area` is twice its area in fixed point.
bool orientForDrawing(
    DWORD cullMode, ScreenVertex& v0, ScreenVertex& v1, ScreenVertex& v2, int64_t& area)
{
    area = edge(v0, v1, v2.x, v2.y);
    if (area == 0 || (cullMode == D3DCULL_CCW && area < 0) || (cullMode == D3DCULL_CW && area > 0))
        return false;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    return true;
}

struct PixelBox {
    int minX, minY, maxX, maxY;
};

// The pixel centres around the triangle, clamped to the viewport and the
// target; false where none is left. Direct3D 9 puts pixel centres at integer
// coordinates (not at half-integers as later interfaces do): pixel (x, y) is
// covered when the point (x, y) of the viewport is, so no half-pixel offset
// appears.
bool coveredBox(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
    const Viewport& vp, const Surface& target, PixelBox& box)
{
    auto firstCentre
        = [](int64_t fixed) { return int((fixed + (1 << SUBPIXEL_BITS) - 1) >> SUBPIXEL_BITS); };
    auto lastCentre = [](int64_t fixed) { return int(fixed >> SUBPIXEL_BITS); };
    box.minX = std::max({firstCentre(std::min({v0.x, v1.x, v2.x})), vp.x, 0});
    box.minY = std::max({firstCentre(std::min({v0.y, v1.y, v2.y})), vp.y, 0});
    box.maxX = std::min(
        {lastCentre(std::max({v0.x, v1.x, v2.x})), vp.x + vp.width - 1, target.width() - 1});
    box.maxY = std::min(
        {lastCentre(std::max({v0.y, v1.y, v2.y})), vp.y + vp.height - 1, target.height() - 1});
    return box.minX <= box.maxX && box.minY <= box.maxY;
}

// The three edge functions as steps per pixel, each opposite the vertex
// whose weight it gives, with the top-left rule's bias.
struct TriangleEdges {
    TriangleEdges(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2)
    {
        const ScreenVertex* from[3] = {&v1, &v2, &v0};
        const ScreenVertex* to[3] = {&v2, &v0, &v1};
        const int64_t one = 1 << SUBPIXEL_BITS;
        for (int i = 0; i < 3; ++i) {
            stepX[i] = -(to[i]->y - from[i]->y) * one;
            stepY[i] = (to[i]->x - from[i]->x) * one;
            atOrigin[i] = edge(*from[i], *to[i], 0, 0);
            bias[i] = topLeftBias(*from[i], *to[i]);
        }
    }
    // Edge i with its bias at x = 0 of row y.
    int64_t rowStart(int i, int y) const { return atOrigin[i] + stepY[i] * y + bias[i]; }

    int64_t stepX[3], stepY[3];
    int64_t atOrigin[3];  // at pixel (0, 0), unbiased
    int64_t bias[3];
};

// The attributes as planes over the pixel grid: the weights are the
// unbiased edge functions over the area. In double: c is the value at
// pixel (0, 0), however far the triangle lies from it, and the weights come
// from edge values up to 2^62; in float the sum at a pixel far to the right
// would lose the colour to cancellation.
SpanPlanes attributePlanes(
    const TriangleEdges& edges, const ScreenVertex* const (&vertex)[3], int64_t area)
{
    Plane planes[4] = {};
    for (int i = 0; i < 3; ++i) {
        double scale = 1.0 / double(area);
        Plane weight{double(edges.stepX[i]) * scale, double(edges.stepY[i]) * scale,
            double(edges.atOrigin[i]) * scale};
        for (int k = 0; k < 4; ++k) {
            double value = k < 3 ? vertex[i]->colourOverW[k] : vertex[i]->invW;
            planes[k].dx += weight.dx * value;
            planes[k].dy += weight.dy * value;
            planes[k].c += weight.c * value;
        }
    }
    return SpanPlanes(planes);
}

// Row by row from the box's top, the pixels where every edge function is at
// least 0: an edge with a step along x bounds the row on one side, one
// without it either keeps the whole row or none of it.
class RowSpans {
public:
    RowSpans(const TriangleEdges& edges, const PixelBox& box)
        : edges_(edges)
        , box_(box)
    {
        for (int i = 0; i < 3; ++i) {
            rowStart_[i] = edges.rowStart(i, box.minY);
            if (edges.stepX[i] != 0)
                bound_[i].emplace(rowStart_[i], std::abs(edges.stepX[i]), edges.stepY[i]);
        }
    }

    // The next row's span [first, last]; empty where first > last.
    void next(int64_t& first, int64_t& last)
    {
        first = box_.minX;
        last = box_.maxX;
        for (int i = 0; i < 3; ++i) {
            // The first x with e + x * stepX >= 0 is the ceiling of
            // -e / stepX, which is -floor(e / stepX).
            if (edges_.stepX[i] > 0)
                first = std::max(first, -bound_[i]->quotient());
            else if (edges_.stepX[i] < 0)
                last = std::min(last, bound_[i]->quotient());
            else if (rowStart_[i] < 0)
                last = first - 1;
            if (bound_[i])
                bound_[i]->next();
            rowStart_[i] += edges_.stepY[i];
        }
    }

private:
    const TriangleEdges& edges_;
    PixelBox box_;
    int64_t rowStart_[3];
    std::optional<SteppedQuotient> bound_[3];
};

void rasterise(Surface& target, const DrawState& state, ScreenVertex v0, ScreenVertex v1,
    ScreenVertex v2, const float flatColour[3])
{
    int64_t area;
    PixelBox box;
    // A triangle that is dropped here leaves a pending clear to the next one.
    if (!orientForDrawing(state.cullMode, v0, v1, v2, area)
        || !coveredBox(v0, v1, v2, state.viewport, target, box))
        return;
    TriangleEdges edges(v0, v1, v2);
    const SpanPlanes planes = attributePlanes(edges, {&v0, &v1, &v2}, area);
    bool flat = state.shadeMode == D3DSHADE_FLAT;
    uint32_t flatPacked = toColour(flatColour);

    RowWriter rows(target);
    RowSpans spans(edges, box);
    for (int y = box.minY; y <= box.maxY; ++y) {
        int64_t first, last;
        spans.next(first, last);
        if (first > last)
            continue;
        uint32_t* row = rows.row(y, int(last));
        if (flat)
            std::fill(row + first, row + last + 1, flatPacked);
        else
            shadeSpan(row + first, int(last - first + 1), planes, int(first), y);
    }
}

}  // namespace

void drawTriangleList(
    Surface& target, const DrawState& state, const uint8_t* vertices, UINT stride, UINT triangles)
{
    for (UINT t = 0; t < triangles; ++t) {
        ClippedPolygon polygon;
        bool finite = true;
        for (int i = 0; i < 3; ++i)
            finite &= toClipSpace(vertices + (size_t(t) * 3 + i) * stride, state, polygon[i]);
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
        for (int i = 1; i + 1 < count; ++i)
            rasterise(target, state, screen[0], screen[i], screen[i + 1], flatColour);
    }
}

}  // namespace d3d9
