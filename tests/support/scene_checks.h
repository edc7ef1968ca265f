// Checks of a picture against the scene's geometry, shared by the stand-in's
// pictures and the frames the real Direct3D 9 draws under Wine.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>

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

// Near each corner, that corner's colour: its channel above 190 and the two
// others below 60. Returns whether all three were so.
inline bool expectCornerColours(const Image& image, const Triangle& t)
{
    const struct {
        const char* name;
        Point corner;
        int shift;
    } corners[] = {{"green", t.green, 8}, {"blue", t.blue, 0}, {"red", t.red, 16}};
    bool good = true;
    for (const auto& c : corners) {
        Point p = nearCorner(t, c.corner);
        int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
            ADD_FAILURE() << c.name << " corner at " << x << "," << y << " is off the picture";
            good = false;
            continue;
        }
        uint32_t pixel = image.at(x, y);
        bool dominant = int((pixel >> c.shift) & 0xFF) > 190;
        for (int shift : {0, 8, 16})
            if (shift != c.shift)
                dominant &= int((pixel >> shift) & 0xFF) < 60;
        EXPECT_TRUE(dominant) << c.name << " corner at " << x << "," << y << ": got 0x" << std::hex
                              << std::setw(6) << std::setfill('0') << pixel;
        good &= dominant;
    }
    return good;
}

}  // namespace scene
