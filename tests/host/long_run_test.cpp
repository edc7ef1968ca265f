// Twenty million frames in one run: the angle never leaves [0, 2 pi) and
// keeps its step, and the frames drawn afterwards are right.
#include <gtest/gtest.h>
#include <windows.h>

#include <d3d9.h>

#include <cmath>

#include "d3d9_control.h"
#include "host_fixture.h"
#include "image.h"
#include "renderer.h"
#include "renderer_state.h"
#include "scene_geometry.h"
#include "test_window.h"

namespace {

class LongRun : public HostTest { };

TEST_F(LongRun, TwentyMillionFramesKeepTheStepAndThePicture)
{
    const unsigned FRAMES = 20'000'000;
    const float FULL_TURN = 6.28318548f;
    HWND window = createTestWindow("LongRun");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(setupRenderer(window));

    // Failing device calls cost next to nothing: nothing is rasterised.
    d3d9::failDeviceCalls(1, FRAMES, D3DERR_INVALIDCALL);
    float previous = rendererState.angleY;
    float smallest = FULL_TURN, largest = 0, worstStep = 0;
    for (unsigned n = 1; n <= FRAMES; ++n) {
        drawFrame();
        float angle = rendererState.angleY;
        float step = angle - previous;
        if (step < 0)
            step += FULL_TURN;
        smallest = std::min(smallest, angle);
        largest = std::max(largest, angle);
        worstStep = std::max(worstStep, std::abs(step - 0.05f));
        previous = angle;
    }
    EXPECT_GE(smallest, 0.0f);
    EXPECT_LT(largest, FULL_TURN);
    // Within a few roundings at the angle's size (an ulp below 8 is 4.8e-7).
    EXPECT_LT(worstStep, 1e-6f);
    EXPECT_EQ(headless::presentedFrames(), 0u);

    // Then frames that draw: the triangle where the angle says it is.
    unsigned shown = 0;
    headless::onPresent([&](unsigned, const headless::Frame&) { ++shown; });
    for (int n = 0; n < 3; ++n)
        drawFrame();
    EXPECT_EQ(shown, 3u);
    const headless::Frame& f = headless::lastFrame();
    Image image{f.width, f.height, f.pixels};
    ASSERT_EQ(image.width, 800);
    scene::Triangle t = scene::at(rendererState.angleY);
    double expected = scene::area(t);
    ColourSummary s = summarizeColours(image);
    EXPECT_NEAR(double(s.total - s.black.count), expected, expected * 0.01 + 50);

    shutdownRenderer();
    DestroyWindow(window);
}

}  // namespace
