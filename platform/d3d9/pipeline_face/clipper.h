// Clipping of one triangle in clip space against the near and far planes
// and the guard band, the polygon it leaves kept in a fixed array.
#pragma once

namespace d3d9 {

// A vertex in clip space with its colour channels, 0 to 255 (alpha is not
// kept: the target has none and nothing is blended). Clipping is done in
// double: between float vertices at 1e10 a float interpolation is out by a
// thousand, far more than the guard band is wide, where a double one is out
// by a millionth.
struct ClipVertex {
    double x, y, z, w;
    double colour[3];  // b, g, r: the order of a D3DCOLOR's bytes
};

// Clip coordinates with |x| and |y| up to GUARD_BAND times w are kept: after
// the divide a position lies within GUARD_BAND half-viewports of the
// viewport's centre, so that every position is a small multiple of the
// viewport.
const double GUARD_BAND = 8.0;

// The near and far planes, then the guard band's right, left, top and
// bottom sides in clip space, where y grows upwards.
enum ClipPlane { NEAR_PLANE, FAR_PLANE, RIGHT_BAND, LEFT_BAND, TOP_BAND, BOTTOM_BAND, PLANE_COUNT };

// Each plane adds at most one vertex to a convex polygon, and the clipper
// holds to that even where rounding makes a thin polygon seem to cross a
// plane more than twice (see clipAgainst): a triangle never becomes more
// than 3 + 6 vertices, whatever the order of the planes.
const int MAX_CLIPPED = 3 + PLANE_COUNT;

using ClippedPolygon = ClipVertex[MAX_CLIPPED];

// The planes in the order the pipeline clips against them.
extern const ClipPlane CLIP_ORDER[PLANE_COUNT];

// One pass of the clipper against `plane`: the `count` vertices of `polygon`
// (at most MAX_CLIPPED) to the part inside it in `out`. Returns how many,
// never more than count + 1, whatever the input.
int clipAgainst(const ClipVertex* polygon, int count, ClipPlane plane, ClipVertex* out);

// Clips the triangle in the polygon's first three vertices against the
// planes in `order` and returns how many vertices are left; a vertex on a
// plane is inside it. Every coordinate must be finite.
int clipTriangle(ClippedPolygon& polygon, const ClipPlane (&order)[PLANE_COUNT] = CLIP_ORDER);

}  // namespace d3d9
