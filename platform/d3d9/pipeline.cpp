#include "pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <optional>

#include "span_writer.h"

namespace d3d9 {
namespace {

// A vertex in clip space with its colour channels, 0 to 255. Alpha is not
// kept: the target has no alpha and nothing is blended.
struct ClipVertex {
    float x, y, z, w;
    float colour[3];  // b, g, r: the order of a D3DCOLOR's bytes
};

// A vertex on screen: position in 1/256 pixel, 1/w and the colour over w,
// for perspective-correct interpolation.
struct ScreenVertex {
    int64_t x, y;
    float invW;
    float colourOverW[3];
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
    // Lit with no lights, no ambient and the default material: black.
    if (state.lighting)
        colour = 0;
    for (int i = 0; i < 3; ++i)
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
    for (int i = 0; i < 3; ++i)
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
    for (int i = 0; i < 3; ++i)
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

void rasterise(Surface& target, const DrawState& state, ScreenVertex v0, ScreenVertex v1,
    ScreenVertex v2, const float flatColour[3])
{
    // Winding on screen (y down): positive area is clockwise.
    int64_t area = edge(v0, v1, v2.x, v2.y);
    if (area == 0 || (state.cullMode == D3DCULL_CCW && area < 0)
        || (state.cullMode == D3DCULL_CW && area > 0)) {
        settle(target);
        return;
    }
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
    if (minX > maxX || minY > maxY) {
        settle(target);
        return;
    }

    // Edge functions per pixel step, each opposite the vertex whose weight
    // it gives, with the top-left rule's bias; at x = 0 of the first row.
    const ScreenVertex* from[3] = {&v1, &v2, &v0};
    const ScreenVertex* to[3] = {&v2, &v0, &v1};
    const int64_t one = 1 << SUBPIXEL_BITS;
    int64_t stepX[3], stepY[3], rowStart[3], bias[3];
    for (int i = 0; i < 3; ++i) {
        stepX[i] = -(to[i]->y - from[i]->y) * one;
        stepY[i] = (to[i]->x - from[i]->x) * one;
        bias[i] = topLeftBias(*from[i], *to[i]);
        rowStart[i] = edge(*from[i], *to[i], 0, int64_t(minY) * one) + bias[i];
    }

    // The attributes as planes over the pixel grid: the weights are the
    // unbiased edge functions over the area.
    const ScreenVertex* vertex[3] = {&v0, &v1, &v2};
    Plane planes[4] = {};
    for (int i = 0; i < 3; ++i) {
        double scale = 1.0 / double(area);
        Plane weight{double(stepX[i]) * scale, double(stepY[i]) * scale,
            double(rowStart[i] - bias[i] - stepY[i] * minY) * scale};
        for (int k = 0; k < 4; ++k) {
            double value = k < 3 ? vertex[i]->colourOverW[k] : vertex[i]->invW;
            planes[k].dx += weight.dx * value;
            planes[k].dy += weight.dy * value;
            planes[k].c += weight.c * value;
        }
    }
    bool flat = state.shadeMode == D3DSHADE_FLAT;
    uint32_t flatPacked = toColour(flatColour);

    // Where on each row every edge function is at least 0: an edge with a
    // step along x bounds the row on one side, one without it either keeps
    // the whole row or none of it.
    std::optional<SteppedQuotient> bound[3];
    for (int i = 0; i < 3; ++i)
        if (stepX[i] != 0)
            bound[i].emplace(rowStart[i], stepX[i] > 0 ? stepX[i] : -stepX[i], stepY[i]);

    // A pending clear is written here with the triangle, each pixel once:
    // the clear colour between one row's span and the next, which is one
    // run in memory from the end of a span to the start of the next.
    uint32_t* unwritten = target.clearPending ? target.pixels.data() : nullptr;
    for (int y = minY; y <= maxY; ++y) {
        int64_t first = minX, last = maxX;
        for (int i = 0; i < 3; ++i) {
            if (stepX[i] > 0)
                first = std::max(first, -bound[i]->quotient());
            else if (stepX[i] < 0)
                last = std::min(last, bound[i]->quotient());
            else if (rowStart[i] < 0)
                last = first - 1;
            if (bound[i])
                bound[i]->next();
            rowStart[i] += stepY[i];
        }
        if (first > last)
            continue;
        uint32_t* row = target.pixels.data() + size_t(y) * size_t(target.width);
        if (unwritten) {
            fillPixels(unwritten, size_t(row + first - unwritten), target.clearColour);
            unwritten = row + last + 1;
        }
        if (flat)
            std::fill(row + first, row + last + 1, flatPacked);
        else
            shadeSpan(row + first, int(last - first + 1), planes, int(first), y);
    }
    if (unwritten) {
        uint32_t* end = target.pixels.data() + target.pixels.size();
        fillPixels(unwritten, size_t(end - unwritten), target.clearColour);
        target.clearPending = false;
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
        float flatColour[3];
        std::copy(polygon[0].colour, polygon[0].colour + 3, flatColour);
        int count = clipPolygon(polygon, 3);
        if (count < 3)
            continue;
        ScreenVertex screen[MAX_CLIPPED];
        for (int i = 0; i < count; ++i)
            screen[i] = toScreen(polygon[i], state.viewport);
        if (count > 3)
            settle(target);  // a clear is fused with one triangle, not a fan
        for (int i = 1; i + 1 < count; ++i)
            rasterise(target, state, screen[0], screen[i], screen[i + 1], flatColour);
    }
}

void clearLater(Surface& target, uint32_t colour)
{
    target.clearPending = true;
    target.clearColour = colour;
}

void settle(Surface& target)
{
    if (!target.clearPending)
        return;
    target.clearPending = false;
    fillPixels(target.pixels.data(), target.pixels.size(), target.clearColour);
}

}  // namespace d3d9
