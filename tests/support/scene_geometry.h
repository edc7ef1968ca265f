// The scene's geometry worked out by the tests themselves, in double
// precision: where the triangle's corners land in the 800 x 600 back buffer.
#pragma once

#include <algorithm>
#include <cmath>

namespace scene {

struct Point {
    double x, y;
};

// A model-space vertex at `angle`: rotation about y, the camera at z = 10
// looking at the origin (left-handed, so x flips), a pi/4 perspective of
// aspect 4/3, and the viewport.
inline Point onScreen(double x, double y, double angle)
{
    double worldX = x * std::cos(angle), worldZ = -x * std::sin(angle);
    double viewX = -worldX, viewY = y, depth = 10.0 - worldZ;
    double yScale = 1.0 / std::tan(M_PI / 8.0), xScale = yScale * 3.0 / 4.0;
    return {(1.0 + viewX * xScale / depth) * 400.0, (1.0 - viewY * yScale / depth) * 300.0};
}

struct Triangle {
    Point blue, green, red;  // vertices 0, 1, 2
};

inline Triangle at(double angle)
{
    return {onScreen(3, -3, angle), onScreen(0, 3, angle), onScreen(-3, -3, angle)};
}

inline double area(const Triangle& t)
{
    return std::abs((t.green.x - t.blue.x) * (t.red.y - t.blue.y)
               - (t.green.y - t.blue.y) * (t.red.x - t.blue.x))
        / 2.0;
}

inline double distanceToSegment(Point p, Point a, Point b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    double t
        = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// How far a point is from the nearest of the triangle's edges.
inline double distanceToEdges(const Triangle& t, Point p)
{
    return std::min({distanceToSegment(p, t.blue, t.green), distanceToSegment(p, t.green, t.red),
        distanceToSegment(p, t.red, t.blue)});
}

// The angle after `frames` frames: the float sum of 0.05, a full turn taken
// off whenever it reaches 2 pi.
inline float angleAfter(unsigned frames)
{
    float angle = 0.0f;
    for (unsigned n = 0; n < frames; ++n) {
        angle += 0.05f;
        if (angle >= 6.28318548f)
            angle -= 6.28318548f;
    }
    return angle;
}

}  // namespace scene
