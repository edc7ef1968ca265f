// One triangle on screen to pixels: set up once (orientation and culling,
// the pixels around it, its edge functions and its colour as planes over
// the pixel grid), then its span on each row, exactly, from the edge
// functions. A set-up triangle can be drawn at once or kept and drawn later.
#pragma once

#include <d3d9.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "draw_state.h"
#include "span_writer.h"

namespace d3d9 {

class Surface;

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

struct PixelBox {
    int minX, minY, maxX, maxY;
};

// The three edge functions as steps per pixel, each opposite the vertex
// whose weight it gives, with the top-left rule's bias.
struct TriangleEdges {
    int64_t stepX[3], stepY[3];
    int64_t atOrigin[3];  // at pixel (0, 0), unbiased
    int64_t bias[3];

    // Edge i with its bias at x = 0 of row y.
    int64_t rowStart(int i, int y) const { return atOrigin[i] + stepY[i] * y + bias[i]; }
};

// Everything drawing a triangle takes, worked out once.
struct PreparedTriangle {
    PixelBox box;
    TriangleEdges edges;
    SpanPlanes planes;
    bool flat;
    uint32_t flatColour;  // X8R8G8B8, for flat shading
};

// Sets up the triangle v0, v1, v2 for a target of `targetWidth` x
// `targetHeight`; none where nothing of it is drawn: it has no area, the
// cull mode drops it, or it covers no pixel centre of the viewport and the
// target. `flatColour` is b, g, r of its first vertex.
std::optional<PreparedTriangle> prepareTriangle(const DrawState& state, int targetWidth,
    int targetHeight, ScreenVertex v0, ScreenVertex v1, ScreenVertex v2, const float flatColour[3]);

// floor(value / divisor) for one edge along the rows: `value` grows by the
// same step on every row, so the quotient is carried forward with its
// remainder instead of divided again.
class SteppedQuotient {
public:
    SteppedQuotient(int64_t value, int64_t divisor, int64_t step);  // divisor > 0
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

// Row by row from the box's top, the pixels where every edge function is at
// least 0: an edge with a step along x bounds the row on one side, one
// without it either keeps the whole row or none of it.
class RowSpans {
public:
    explicit RowSpans(const PreparedTriangle& triangle);

    // The next row's span [first, last]; empty where first > last.
    void next(int64_t& first, int64_t& last)
    {
        first = triangle_->box.minX;
        last = triangle_->box.maxX;
        const TriangleEdges& edges = triangle_->edges;
        for (int i = 0; i < 3; ++i) {
            // The first x with e + x * stepX >= 0 is the ceiling of
            // -e / stepX, which is -floor(e / stepX).
            if (edges.stepX[i] > 0)
                first = std::max(first, -bound_[i]->quotient());
            else if (edges.stepX[i] < 0)
                last = std::min(last, bound_[i]->quotient());
            else if (rowStart_[i] < 0)
                last = first - 1;
            if (bound_[i])
                bound_[i]->next();
            rowStart_[i] += edges.stepY[i];
        }
    }

private:
    const PreparedTriangle* triangle_;
    int64_t rowStart_[3];
    std::optional<SteppedQuotient> bound_[3];
};

// Writes row `y`'s span [first, last] of the triangle into `row`, a row of
// the target indexed by its own x.
inline void writeSpan(uint32_t* row, const PreparedTriangle& t, int first, int last, int y)
{
    if (t.flat)
        std::fill(row + first, row + last + 1, t.flatColour);
    else
        shadeSpan(row + first, last - first + 1, t.planes, first, y);
}

// Writes row `y`'s span [first, last] of the triangle into the columns of
// `row`, a row of a target of another width, that take them.
inline void writeSampledSpan(uint32_t* row, const PreparedTriangle& t, int first, int last, int y,
    const ColumnSampling& sampling)
{
    if (t.flat)
        std::fill(row + sampling.firstTargets[first], row + sampling.firstTargets[last + 1],
            t.flatColour);
    else
        shadeSampledSpan(row, first, last, t.planes, y, sampling);
}

// Draws the triangle into `target` now, writing a pending clear with it.
void rasterise(Surface& target, const PreparedTriangle& triangle);

}  // namespace d3d9
