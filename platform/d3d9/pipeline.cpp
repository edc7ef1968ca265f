#include "pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9 {
namespace {

// A vertex in clip space with its colour channels, 0 to 255.
struct ClipVertex {
    float x, y, z, w;
    float colour[4];  // b, g, r, a: the order of a D3DCOLOR's bytes
};

// A vertex on screen: position in 1/256 pixel, 1/w and the colour over w,
// for perspective-correct interpolation.
struct ScreenVertex {
    int64_t x, y;
    float invW;
    float colourOverW[4];
};

const int SUBPIXEL_BITS = 8;
const float SUBPIXEL_SCALE = float(1 << SUBPIXEL_BITS);
// Clip x and y only where screen coordinates would leave fixed point's
// comfortable range; inside it the rasteriser's bounding box does the work.
const float GUARD_BAND = 8.0f;
const int MAX_CLIPPED = 3 + 6;

void transform(const float in[4], const D3DMATRIX& m, float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
}

ClipVertex toClipSpace(const uint8_t* vertex, const DrawState& state)
{
    float position[4] = {0, 0, 0, 1}, world[4], view[4];
    std::memcpy(position, vertex, 3 * sizeof(float));
    D3DCOLOR colour;
    std::memcpy(&colour, vertex + 3 * sizeof(float), sizeof(colour));
    ClipVertex v;
    transform(position, state.world, world);
    transform(world, state.view, view);
    transform(view, state.projection, &v.x);
    // Lit with no lights, no ambient and the default material: black,
    // with the vertex's alpha.
    if (state.lighting)
        colour &= 0xFF000000u;
    for (int i = 0; i < 4; ++i)
        v.colour[i] = float((colour >> (8 * i)) & 0xFF);
    return v;
}

// Signed distance to one clip plane: inside where it is not negative.
float planeDistance(const ClipVertex& v, int plane)
{
    switch (plane) {
    case 0: return v.z;  // near: 0 <= z
    case 1: return v.w - v.z;  // far: z <= w
    case 2: return GUARD_BAND * v.w - v.x;  // guard band, x and y
    case 3: return GUARD_BAND * v.w + v.x;
    case 4: return GUARD_BAND * v.w - v.y;
    default: return GUARD_BAND * v.w + v.y;
    }
}

ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t)
{
    ClipVertex v;
    v.x = a.x + (b.x - a.x) * t;
    v.y = a.y + (b.y - a.y) * t;
    v.z = a.z + (b.z - a.z) * t;
    v.w = a.w + (b.w - a.w) * t;
    for (int i = 0; i < 4; ++i)
        v.colour[i] = a.colour[i] + (b.colour[i] - a.colour[i]) * t;
    return v;
}

// Sutherland-Hodgman against every plane; returns the polygon's vertex count.
int clipPolygon(ClipVertex (&polygon)[MAX_CLIPPED], int count)
{
    for (int plane = 0; plane < 6 && count > 0; ++plane) {
        ClipVertex out[MAX_CLIPPED];
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& a = polygon[i];
            const ClipVertex& b = polygon[(i + 1) % count];
            float da = planeDistance(a, plane), db = planeDistance(b, plane);
            if (da >= 0)
                out[kept++] = a;
            if ((da >= 0) != (db >= 0) && kept < MAX_CLIPPED)
                out[kept++] = lerp(a, b, da / (da - db));
        }
        std::copy(out, out + kept, polygon);
        count = kept;
    }
    return count;
}

ScreenVertex toScreen(const ClipVertex& v, const Viewport& vp)
{
    ScreenVertex s;
    s.invW = 1.0f / v.w;
    float x = vp.x + (1.0f + v.x * s.invW) * 0.5f * float(vp.width);
    float y = vp.y + (1.0f - v.y * s.invW) * 0.5f * float(vp.height);
    s.x = std::llround(x * SUBPIXEL_SCALE);
    s.y = std::llround(y * SUBPIXEL_SCALE);
    for (int i = 0; i < 4; ++i)
        s.colourOverW[i] = v.colour[i] * s.invW;
    return s;
}

// Edge function of a->b at p, positive inside a clockwise (on screen) triangle.
int64_t edge(const ScreenVertex& a, const ScreenVertex& b, int64_t px, int64_t py)
{
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Pixels exactly on a top or left edge are drawn, on the others not.
int64_t topLeftBias(const ScreenVertex& a, const ScreenVertex& b)
{
    bool top = a.y == b.y && b.x > a.x;
    bool left = b.y < a.y;
    return (top || left) ? 0 : -1;
}

uint32_t toColour(const float colour[4])
{
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        float c = std::min(255.0f, std::max(0.0f, colour[i]));
        packed |= uint32_t(c + 0.5f) << (8 * i);
    }
    return packed;
}

void rasterise(Surface& target, const DrawState& state, ScreenVertex v0, ScreenVertex v1,
    ScreenVertex v2, const float flatColour[4])
{
    // Winding on screen (y down): positive area is clockwise.
    int64_t area = edge(v0, v1, v2.x, v2.y);
    if (area == 0 || (state.cullMode == D3DCULL_CCW && area < 0)
        || (state.cullMode == D3DCULL_CW && area > 0))
        return;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }

    // Bounding box of the pixel centres (integer coordinates), clamped to
    // the viewport and the target.
    const Viewport& vp = state.viewport;
    auto firstCentre
        = [](int64_t fixed) { return int((fixed + (1 << SUBPIXEL_BITS) - 1) >> SUBPIXEL_BITS); };
    auto lastCentre = [](int64_t fixed) { return int(fixed >> SUBPIXEL_BITS); };
    int minX = std::max({firstCentre(std::min({v0.x, v1.x, v2.x})), vp.x, 0});
    int minY = std::max({firstCentre(std::min({v0.y, v1.y, v2.y})), vp.y, 0});
    int maxX = std::min(
        {lastCentre(std::max({v0.x, v1.x, v2.x})), vp.x + vp.width - 1, target.width - 1});
    int maxY = std::min(
        {lastCentre(std::max({v0.y, v1.y, v2.y})), vp.y + vp.height - 1, target.height - 1});
    if (minX > maxX || minY > maxY)
        return;

    // Edge functions at the box's first centre, stepped by addition; each
    // is opposite the vertex whose weight it gives.
    const int64_t one = 1 << SUBPIXEL_BITS;
    int64_t px = int64_t(minX) * one, py = int64_t(minY) * one;
    int64_t bias0 = topLeftBias(v1, v2), bias1 = topLeftBias(v2, v0), bias2 = topLeftBias(v0, v1);
    int64_t row0 = edge(v1, v2, px, py) + bias0;
    int64_t row1 = edge(v2, v0, px, py) + bias1;
    int64_t row2 = edge(v0, v1, px, py) + bias2;
    int64_t stepX0 = -(v2.y - v1.y) * one, stepY0 = (v2.x - v1.x) * one;
    int64_t stepX1 = -(v0.y - v2.y) * one, stepY1 = (v0.x - v2.x) * one;
    int64_t stepX2 = -(v1.y - v0.y) * one, stepY2 = (v1.x - v0.x) * one;
    bool flat = state.shadeMode == D3DSHADE_FLAT;
    uint32_t flatPacked = toColour(flatColour);

    for (int y = minY; y <= maxY; ++y) {
        int64_t e0 = row0, e1 = row1, e2 = row2;
        uint32_t* pixel = target.pixels.data() + size_t(y) * target.width;
        for (int x = minX; x <= maxX; ++x) {
            if ((e0 | e1 | e2) >= 0) {
                if (flat) {
                    pixel[x] = flatPacked;
                } else {
                    // Weights from the unbiased edge values: the bias only
                    // decides coverage.
                    float w0 = float(e0 - bias0), w1 = float(e1 - bias1), w2 = float(e2 - bias2);
                    float invW = 1.0f / (w0 * v0.invW + w1 * v1.invW + w2 * v2.invW);
                    float colour[4];
                    for (int i = 0; i < 4; ++i)
                        colour[i] = (w0 * v0.colourOverW[i] + w1 * v1.colourOverW[i]
                                        + w2 * v2.colourOverW[i])
                            * invW;
                    pixel[x] = toColour(colour);
                }
            }
            e0 += stepX0;
            e1 += stepX1;
            e2 += stepX2;
        }
        row0 += stepY0;
        row1 += stepY1;
        row2 += stepY2;
    }
}

}  // namespace

void drawTriangleList(
    Surface& target, const DrawState& state, const uint8_t* vertices, UINT stride, UINT triangles)
{
    for (UINT t = 0; t < triangles; ++t) {
        ClipVertex polygon[MAX_CLIPPED];
        for (int i = 0; i < 3; ++i)
            polygon[i] = toClipSpace(vertices + size_t(t * 3 + i) * stride, state);
        float flatColour[4];
        std::copy(polygon[0].colour, polygon[0].colour + 4, flatColour);
        int count = clipPolygon(polygon, 3);
        if (count < 3)
            continue;
        ScreenVertex screen[MAX_CLIPPED];
        for (int i = 0; i < count; ++i)
            screen[i] = toScreen(polygon[i], state.viewport);
        for (int i = 1; i + 1 < count; ++i)
            rasterise(target, state, screen[0], screen[i], screen[i + 1], flatColour);
    }
}

}  // namespace d3d9
