// Triangle set-up and the row loop; the spans are shaded in span_writer.cpp.
#include "rasteriser.h"

#include <algorithm>
#include <cmath>

#include "surface.h"

namespace d3d9 {
namespace {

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

// The pixel centres around the triangle, clamped to the viewport and the
// target; false where none is left. Direct3D 9 puts pixel centres at integer
// coordinates (not at half-integers as later interfaces do): pixel (x, y) is
// covered when the point (x, y) of the viewport is, so no half-pixel offset
// appears.
bool coveredBox(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
    const Viewport& viewport, int targetWidth, int targetHeight, PixelBox& box)
{
    auto firstCentre
        = [](int64_t fixed) { return int((fixed + (1 << SUBPIXEL_BITS) - 1) >> SUBPIXEL_BITS); };
    auto lastCentre = [](int64_t fixed) { return int(fixed >> SUBPIXEL_BITS); };
    box.minX = std::max({firstCentre(std::min({v0.x, v1.x, v2.x})), viewport.x, 0});
    box.minY = std::max({firstCentre(std::min({v0.y, v1.y, v2.y})), viewport.y, 0});
    box.maxX = std::min({lastCentre(std::max({v0.x, v1.x, v2.x})), viewport.x + viewport.width - 1,
        targetWidth - 1});
    box.maxY = std::min({lastCentre(std::max({v0.y, v1.y, v2.y})), viewport.y + viewport.height - 1,
        targetHeight - 1});
    return box.minX <= box.maxX && box.minY <= box.maxY;
}

TriangleEdges edgesOf(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2)
{
    TriangleEdges edges;
    const ScreenVertex* from[3] = {&v1, &v2, &v0};
    const ScreenVertex* to[3] = {&v2, &v0, &v1};
    const int64_t one = 1 << SUBPIXEL_BITS;
    for (int i = 0; i < 3; ++i) {
        edges.stepX[i] = -(to[i]->y - from[i]->y) * one;
        edges.stepY[i] = (to[i]->x - from[i]->x) * one;
        edges.atOrigin[i] = edge(*from[i], *to[i], 0, 0);
        edges.bias[i] = topLeftBias(*from[i], *to[i]);
    }
    return edges;
}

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

}  // namespace

SteppedQuotient::SteppedQuotient(int64_t value, int64_t divisor, int64_t step)
    : divisor_(divisor)
    , quotient_(floorDiv(value, divisor))
    , remainder_(value - quotient_ * divisor)
    , stepQuotient_(floorDiv(step, divisor))
    , stepRemainder_(step - stepQuotient_ * divisor)
{
}

std::optional<PreparedTriangle> prepareTriangle(const DrawState& state, int targetWidth,
    int targetHeight, ScreenVertex v0, ScreenVertex v1, ScreenVertex v2, const float flatColour[3])
{
    int64_t area;
    PixelBox box;
    if (!orientForDrawing(state.cullMode, v0, v1, v2, area)
        || !coveredBox(v0, v1, v2, state.viewport, targetWidth, targetHeight, box))
        return std::nullopt;
    TriangleEdges edges = edgesOf(v0, v1, v2);
    return PreparedTriangle{box, edges, attributePlanes(edges, {&v0, &v1, &v2}, area),
        state.shadeMode == D3DSHADE_FLAT, toColour(flatColour)};
}

RowSpans::RowSpans(const PreparedTriangle& triangle)
    : triangle_(&triangle)
{
    const TriangleEdges& edges = triangle.edges;
    for (int i = 0; i < 3; ++i) {
        rowStart_[i] = edges.rowStart(i, triangle.box.minY);
        if (edges.stepX[i] != 0)
            bound_[i].emplace(rowStart_[i], std::abs(edges.stepX[i]), edges.stepY[i]);
    }
}

void rasterise(Surface& target, const PreparedTriangle& triangle)
{
    RowWriter rows(target);
    RowSpans spans(triangle);
    for (int y = triangle.box.minY; y <= triangle.box.maxY; ++y) {
        int64_t first, last;
        spans.next(first, last);
        if (first <= last)
            writeSpan(rows.row(y, int(last)), triangle, int(first), int(last), y);
    }
}

}  // namespace d3d9
