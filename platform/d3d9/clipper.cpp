#include "clipper.h"

#include <algorithm>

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
    case BOTTOM_BAND: return GUARD_BAND * v.w - v.y;
    default: return GUARD_BAND * v.w + v.y;
    }
}

// Where the edge from `in` (distance dIn >= 0) to `out` (dOut < 0) meets the
// plane. Always taken from the inside end, so that two triangles sharing the
// edge make the same vertex; then put on the plane exactly, so that an edge
// later cut along it stays on it however large the coordinates.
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
    switch (plane) {
    case NEAR_PLANE: v.z = 0; break;
    case FAR_PLANE: v.z = v.w; break;
    case RIGHT_BAND: v.x = GUARD_BAND * v.w; break;
    case LEFT_BAND: v.x = -GUARD_BAND * v.w; break;
    case BOTTOM_BAND: v.y = GUARD_BAND * v.w; break;
    default: v.y = -GUARD_BAND * v.w; break;
    }
    return v;
}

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

}  // namespace

const ClipPlane CLIP_ORDER[PLANE_COUNT]
    = {NEAR_PLANE, FAR_PLANE, RIGHT_BAND, LEFT_BAND, BOTTOM_BAND, TOP_BAND};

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
