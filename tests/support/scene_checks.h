// Checks of a picture against the scene's geometry, shared by the stand-in's
// pictures and the frames the real Direct3D 9 draws under Wine.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <optional>

#include "image.h"
#include "scene_geometry.h"

namespace scene {

// A tenth of the way from a corner to the centroid, where the corner's
// weight in the interpolated colour is 0.93.
inline Point nearCorner(const Triangle& t, const Point& corner)
{
    double cx = (t.blue.x + t.green.x + t.red.x) / 3, cy = (t.blue.y + t.green.y + t.red.y) / 3;
    return {corner.x + (cx - corner.x) * 0.1, corner.y + (cy - corner.y) * 0.1};
}

// Whether each corner's neighbourhood is wide enough to be looked at: not
// so for frames nearly edge-on.
inline bool cornersResolvable(const Triangle& t)
{
    for (const Point& corner : {t.blue, t.green, t.red})
        if (distanceToEdges(t, nearCorner(t, corner)) < 1.5)
            return false;
    return true;
}

// A corner's own colour: its channel (at bit `shift`) above 190 and the two
// others below 60.
inline bool hasCornerColour(uint32_t pixel, int shift)
{
    bool dominant = int((pixel >> shift) & 0xFF) > 190;
    for (int other : {0, 8, 16})
        if (other != shift)
            dominant &= int((pixel >> other) & 0xFF) < 60;
    return dominant;
}

struct Corner {
    const char* name;
    Point position;
    int shift;
};

inline std::array<Corner, 3> corners(const Triangle& t)
{
    return {{{"green", t.green, 8}, {"blue", t.blue, 0}, {"red", t.red, 16}}};
}

inline bool onPicture(const Image& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// Near each corner, that corner's colour. Returns whether all three were so.
inline bool expectCornerColours(const Image& image, const Triangle& t)
{
    bool good = true;
    for (const Corner& c : corners(t)) {
        Point p = nearCorner(t, c.position);
        int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        if (!onPicture(image, x, y)) {
            ADD_FAILURE() << c.name << " corner at " << x << "," << y << " is off the picture";
            good = false;
            continue;
        }
        uint32_t pixel = image.at(x, y);
        bool right = hasCornerColour(pixel, c.shift);
        EXPECT_TRUE(right) << c.name << " corner at " << x << "," << y << ": got 0x" << std::hex
                           << std::setw(6) << std::setfill('0') << pixel;
        good &= right;
    }
    return good;
}

// The triangle of the 800 x 600 back buffer as shown stretched into a
// client area of `width` x `height`.
inline Triangle stretched(const Triangle& t, int width, int height)
{
    double sx = width / 800.0, sy = height / 600.0;
    auto scale = [&](const Point& p) { return Point{p.x * sx, p.y * sy}; };
    return {scale(t.blue), scale(t.green), scale(t.red)};
}

// For a picture of the running program, whose frame number nobody knows:
// an angle at which the scene, stretched to the picture's size, has each
// corner in its colour and covers as many pixels as the picture has lit
// (within 2 % and a pixel along each edge). A scene turned by half a turn
// looks like one with blue and red swapped, so this cannot tell those
// apart; the cross-check, which knows its frames' angles, can.
inline std::optional<double> angleShown(const Image& image, long litPixels)
{
    const double STEP = 0.005;  // moves a corner by at most a pixel
    for (double angle = 0; angle < 2 * M_PI; angle += STEP) {
        Triangle t = stretched(at(angle), image.width, image.height);
        if (!cornersResolvable(t))
            continue;
        double perimeter = std::hypot(t.green.x - t.blue.x, t.green.y - t.blue.y)
            + std::hypot(t.red.x - t.green.x, t.red.y - t.green.y)
            + std::hypot(t.blue.x - t.red.x, t.blue.y - t.red.y);
        if (std::abs(double(litPixels) - area(t)) > 0.02 * area(t) + perimeter)
            continue;
        bool all = true;
        for (const Corner& c : corners(t)) {
            Point p = nearCorner(t, c.position);
            int x = int(std::lround(p.x)), y = int(std::lround(p.y));
            all &= onPicture(image, x, y) && hasCornerColour(image.at(x, y), c.shift);
        }
        if (all)
            return angle;
    }
    return std::nullopt;
}

}  // namespace scene
