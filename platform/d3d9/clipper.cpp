#include "clipper.h"

#include <algorithm>
#include <cmath>

namespace d3d9 {
namespace {

// Signed distance to one clip plane: inside where it is not negative.
double planeDistance(const ClipVertex& v, ClipPlane plane)
{
    switch (plane) {
    case NEAR_PLANE: return v.z;  // 0 <= z
    case FAR_PLANE: return v.w - v.z;  // z <= w
    case RIGHT_BAND: return GUARD_BAND * v.w - v.x;
    case LEFT_BAND: return GUARD_BAND * v.w + v.x;
    case TOP_BAND: return GUARD_BAND * v.w - v.y;
    default: return GUARD_BAND * v.w + v.y;
    }
}

// a * b - c * d to within an ulp or two, even where the products are far
// larger than their difference: the rounding error of c * d is taken back.
double differenceOfProducts(double a, double b, double c, double d)
{
    double cd = c * d;
    return std::fma(a, b, -cd) - std::fma(c, d, -cd);
}

// Where on screen the edge's line meets the guard band line x = side * w
// (or y = side * w): the ratio y / w (or x / w) there. On screen the edge is
// the line through both ends, l . (x, y, w) = 0 with l the cross product of
// their x, y and w, and that product keeps its precision when the ends are
// 1e30 from the screen, where interpolating loses all of it.
double alongBand(const ClipVertex& a, const ClipVertex& b, bool vertical, double side)
{
    double lx = differenceOfProducts(a.y, b.w, a.w, b.y);
    double ly = differenceOfProducts(a.w, b.x, a.x, b.w);
    double lw = differenceOfProducts(a.x, b.y, a.y, b.x);
    return vertical ? -(lx * side + lw) / ly : -(ly * side + lw) / lx;
}

// Where the edge from `in` (distance dIn >= 0) to `out` (dOut < 0) meets the
// plane. Always taken from the inside end, so that two triangles sharing the
// edge make the same vertex; then put on the plane exactly, so that an edge
// later cut along it stays on it however large the coordinates, and on a
// guard band plane also on the edge's line on screen.
ClipVertex crossing(
    const ClipVertex& in, const ClipVertex& out, double dIn, double dOut, ClipPlane plane)
{
    double t = dIn / (dIn - dOut);  // in [0, 1): the denominator is positive
    ClipVertex v;
    v.x = in.x + (out.x - in.x) * t;
    v.y = in.y + (out.y - in.y) * t;
    v.z = in.z + (out.z - in.z) * t;
    v.w = in.w + (out.w - in.w) * t;
    for (int i = 0; i < 3; ++i)
        v.colour[i] = in.colour[i] + (out.colour[i] - in.colour[i]) * t;
    if (plane == NEAR_PLANE) {
        v.z = 0;
    } else if (plane == FAR_PLANE) {
        v.z = v.w;
    } else {
        bool vertical = plane == RIGHT_BAND || plane == LEFT_BAND;
        double side = plane == RIGHT_BAND || plane == TOP_BAND ? GUARD_BAND : -GUARD_BAND;
        double along = alongBand(in, out, vertical, side);
        double& across = vertical ? v.x : v.y;
        double& other = vertical ? v.y : v.x;
        across = side * v.w;
        // Taken where it is within the interpolation's own error: not where
        // both ends lie on one ray from the eye, and so on one point on
        // screen, and the line through them is lost in rounding.
        double refined = along * v.w;
        double inOther = vertical ? in.y : in.x, outOther = vertical ? out.y : out.x;
        if (std::abs(refined - other) <= 1e-6 * (std::abs(inOther) + std::abs(outOther)))
            other = refined;
    }
    return v;
}

}  // namespace

// One Sutherland-Hodgman pass. A convex polygon crosses a plane twice or not
// at all, but rounding can make a thin one, or one with a vertex on the
// plane, seem to cross it four times or more; only the first two crossings
// are taken. That bounds the output by count + 1 for any input, NaN included
// (a NaN distance is outside): with no crossing only the inside vertices are
// kept; with one or two, at least one vertex was outside, so at most
// count - 1 are kept and two are made.
int clipAgainst(const ClipVertex* polygon, int count, ClipPlane plane, ClipVertex* out)
{
    double distance[MAX_CLIPPED];
    for (int i = 0; i < count; ++i)
        distance[i] = planeDistance(polygon[i], plane);
    int kept = 0, crossings = 0;
    for (int i = 0; i < count; ++i) {
        int j = (i + 1) % count;
        bool aIn = distance[i] >= 0, bIn = distance[j] >= 0;
        if (aIn)
            out[kept++] = polygon[i];
        if (aIn != bIn && crossings < 2) {
            ++crossings;
            out[kept++] = aIn ? crossing(polygon[i], polygon[j], distance[i], distance[j], plane)
                              : crossing(polygon[j], polygon[i], distance[j], distance[i], plane);
        }
    }
    return kept;
}

const ClipPlane CLIP_ORDER[PLANE_COUNT]
    = {NEAR_PLANE, FAR_PLANE, RIGHT_BAND, LEFT_BAND, TOP_BAND, BOTTOM_BAND};

int clipTriangle(ClippedPolygon& polygon, const ClipPlane (&order)[PLANE_COUNT])
{
    // Before pass k the polygon has at most 3 + k vertices, so every pass
    // fits in MAX_CLIPPED.
    int count = 3;
    for (int k = 0; k < PLANE_COUNT && count > 0; ++k) {
        ClippedPolygon out;
        count = clipAgainst(polygon, count, order[k], out);
        std::copy(out, out + count, polygon);
    }
    return count;
}

}  // namespace d3d9
