// What the frames look like, checked by their properties against the
// scene's geometry worked out here independently, in double precision.
#include <gtest/gtest.h>

#include <map>

#include "host_fixture.h"
#include "image.h"
#include "scene_checks.h"

namespace {

using scene::area;
using Scene = scene::Triangle;

long litPixels(const Image& image)
{
    return image.width * long(image.height) - summarizeColours(image).black.count;
}

// The mean column of the pixels in which the channel at `shift` (16 red,
// 0 blue) outweighs the other two: where the picture shows that colour;
// -1 if no pixel does.
double columnOf(const Image& image, int shift)
{
    double sum = 0;
    long count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            unsigned channel = (p >> shift) & 0xFF,
                     total = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
            if (channel * 2 > total) {
                sum += x;
                ++count;
            }
        }
    return count ? sum / double(count) : -1;
}

// Runs the program in a window whose client area is the back buffer's size,
// so that presented frames are not stretched, and keeps the asked frames.
class Pictures : public HostTest {
protected:
    std::map<unsigned, Image> framesOf(
        std::initializer_list<unsigned> wanted, bool stretched = false)
    {
        std::map<unsigned, Image> kept;
        unsigned last = 0;
        for (unsigned n : wanted)
            last = std::max(last, n);
        headless::onPresent([&](unsigned frame, const headless::Frame& f) {
            for (unsigned n : wanted)
                if (n == frame)
                    kept[frame] = Image{f.width, f.height, f.pixels};
        });
        if (!stretched)
            headless::resizeBeforeFrame(1, 800, 600);
        headless::closeAfterFrame(last);
        EXPECT_EQ(runProgram().exitCode, 0);
        return kept;
    }
};

TEST_F(Pictures, FirstFrameShowsTheTriangleTurnedOneStepOnBlack)
{
    Image frame = framesOf({1})[1];
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    Scene s = scene::at(0.05f);

    // Lit pixels cover the triangle's area, give or take its edges.
    double expectedArea = area(s);
    EXPECT_NEAR(double(litPixels(frame)), expectedArea, expectedArea * 0.01);
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 20}})
        EXPECT_EQ(frame.at(x, y), 0u) << "background at " << x << "," << y;

    // Unlit vertex colours: green apex, blue lower left and red lower right
    // (the camera looks down -z, so model +x is screen left).
    EXPECT_LT(s.blue.x, 400);
    EXPECT_GT(s.red.x, 400);
    // And in the picture itself: blue shows left of the middle, red right.
    EXPECT_GE(columnOf(frame, 0), 0);
    EXPECT_LT(columnOf(frame, 0), 400);
    EXPECT_GT(columnOf(frame, 16), 400);
    scene::expectCornerColours(frame, s);
}

TEST_F(Pictures, EdgeOnNearAQuarterTurnAndTheBackFaceAfterIt)
{
    // Frame 31 is at 1.55 radians, 0.02 short of a quarter turn; frame 40 at
    // 2.0 shows the back, mirrored: blue and red have changed sides.
    auto kept = framesOf({31, 40});
    const Image& sliver = kept[31];
    const Image& back = kept[40];

    long minX = 800, maxX = -1, minY = 600, maxY = -1;
    for (int y = 0; y < sliver.height; ++y)
        for (int x = 0; x < sliver.width; ++x)
            if (sliver.at(x, y)) {
                minX = std::min<long>(minX, x), maxX = std::max<long>(maxX, x);
                minY = std::min<long>(minY, y), maxY = std::max<long>(maxY, y);
            }
    ASSERT_GE(maxX, minX) << "nothing drawn edge-on";
    EXPECT_LT(maxX - minX, 20);
    EXPECT_GT(maxY - minY, 350);

    Scene s = scene::at(scene::angleAfter(40));
    EXPECT_GT(s.blue.x, 400);
    EXPECT_LT(s.red.x, 400);
    // The picture's blue and red have changed sides.
    EXPECT_GT(columnOf(back, 0), 400);
    EXPECT_GE(columnOf(back, 16), 0);
    EXPECT_LT(columnOf(back, 16), 400);
    double expectedArea = area(s);
    EXPECT_NEAR(double(litPixels(back)), expectedArea, expectedArea * 0.01);
    scene::expectCornerColours(back, s);
}

TEST_F(Pictures, TheBackBufferIsStretchedIntoTheSmallerClientArea)
{
    Image shown = framesOf({1}, true)[1];
    ASSERT_EQ(shown.width, 792);
    ASSERT_EQ(shown.height, 573);
    Scene s = scene::at(0.05f);
    double scale = (792.0 / 800.0) * (573.0 / 600.0);
    EXPECT_NEAR(double(litPixels(shown)), area(s) * scale, area(s) * scale * 0.015);
    int top = 0;
    while (top < shown.height && !shown.at(int(s.green.x * 792.0 / 800.0), top))
        ++top;
    EXPECT_NEAR(top, s.green.y * 573.0 / 600.0, 2.0);
}

}  // namespace
