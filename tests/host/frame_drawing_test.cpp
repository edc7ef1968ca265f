// Each frame's calls, its matrices and the angle that turns from frame to frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include <d3d9.h>

#include "host_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A float like the running angle, since the tests below repeat the additions in single precision
// and compare the results exactly.
const float STEP = 0.05f;
const float FULL_TURN = 6.28318548f;  // 2 pi rounded to float

// The device and matrix calls of each frame, from its Clear to its Present.
std::vector<Lines> frames(const ProgramRun& run)
{
    std::vector<Lines> result;
    Lines current;
    for (const std::string& line : linesStartingWith(run.trace, {"IDirect3DDevice9#1.", "D3DX"})) {
        // Clear starts the list afresh. This drops the set-up calls and also empties the list
        // after a Present, because the push below copies it without clearing it. Calls after the
        // last Present never reach the result.
        if (line.find(".Clear(") != std::string::npos)
            current.clear();
        current.push_back(line);
        if (line.find(".Present(") != std::string::npos)
            result.push_back(current);
    }
    return result;
}

// The 16 numbers of a traced matrix, "[a b c d; e f g h; ...]".
std::vector<float> matrixIn(const std::string& line)
{
    std::string text = line.substr(line.find('[') + 1);
    for (char& c : text)
        if (c == ';' || c == ']')
            c = ' ';
    std::istringstream in(text);
    std::vector<float> m;
    std::string number;
    // Testing the size first stops at the sixteenth number, so whatever follows the matrix on the
    // line is not read. A line with fewer numbers gives a shorter vector, which callers must allow
    // for before indexing.
    while (m.size() < 16 && in >> number)
        m.push_back(std::strtof(number.c_str(), nullptr));
    return m;
}

class FrameDrawing : public HostTest { };

TEST_F(FrameDrawing, EachFrameIsTheTenStepsWithTheirArguments)
{
    headless::closeAfterFrame(3);
    ProgramRun run = runProgram();
    std::vector<Lines> all = frames(run);
    ASSERT_EQ(all.size(), 3u);

    // Summed as the test goes, not computed as n * STEP, because the angle is compared bit for
    // bit. The step is added before the comparison, so frame 1 is expected at 0.05, not 0.
    float angle = 0.0f;
    for (size_t n = 0; n < all.size(); ++n) {
        SCOPED_TRACE("frame " + std::to_string(n + 1));
        const Lines& f = all[n];
        ASSERT_EQ(f.size(), 13u);  // ten steps, three of them with a D3DX builder
        angle += STEP;
        EXPECT_EQ(
            f[0], "IDirect3DDevice9#1.Clear(0, null, 0x1, 0xFF000000, 1, 0)" + returning(D3D_OK));
        EXPECT_EQ(f[1], "IDirect3DDevice9#1.BeginScene()" + returning(D3D_OK));
        EXPECT_EQ(f[2], "IDirect3DDevice9#1.SetFVF(0x42)" + returning(D3D_OK));
        EXPECT_EQ(f[3].substr(0, 25), "D3DXMatrixRotationY(ptr, ");
        EXPECT_EQ(rotationAngle(f[3]), angle);
        EXPECT_EQ(f[4].substr(0, 36), "IDirect3DDevice9#1.SetTransform(256,");
        // The rotation holds cos and sin of the angle, correctly rounded.
        float c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
        EXPECT_EQ(
            matrixIn(f[4]), (std::vector<float>{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}));
        EXPECT_EQ(f[5], "D3DXMatrixLookAtLH(ptr, (0, 0, 10), (0, 0, 0), (0, 1, 0))");
        EXPECT_EQ(f[6].substr(0, 34), "IDirect3DDevice9#1.SetTransform(2,");
        // The eye at z = 10 looks back at the origin, so the view's z axis is (0, 0, -1) and its x
        // axis (-1, 0, 0). The 10 in the last row puts the origin ten units ahead.
        EXPECT_EQ(matrixIn(f[6]),
            (std::vector<float>{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 10, 1}));
        EXPECT_EQ(f[7], "D3DXMatrixPerspectiveFovLH(ptr, 0.785398185, 1.33333337, 1, 100)");
        EXPECT_EQ(f[8].substr(0, 34), "IDirect3DDevice9#1.SetTransform(3,");
        // The scale is the cotangent of half the 45 degree field of view, about 2.414, and x is
        // divided by the aspect ratio, giving about 1.811. Depth uses far / (far - near) = 100 /
        // 99.
        float yScale = 1.0f / std::tan(0.785398185f / 2.0f);
        std::vector<float> projection = matrixIn(f[8]);
        std::vector<float> expected = {yScale / 1.33333337f, 0, 0, 0, 0, yScale, 0, 0, 0, 0,
            100.0f / 99.0f, 1, 0, 0, -100.0f / 99.0f, 0};
        // Stops the test before the loop indexes a matrix that was not read whole.
        ASSERT_EQ(projection.size(), 16u);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(projection[i], expected[i], 1e-6f) << "element " << i;
        EXPECT_EQ(f[9],
            "IDirect3DDevice9#1.SetStreamSource(0, IDirect3DVertexBuffer9#1, 0, 16)"
                + returning(D3D_OK));
        EXPECT_EQ(f[10], "IDirect3DDevice9#1.DrawPrimitive(4, 0, 1)" + returning(D3D_OK));
        EXPECT_EQ(f[11], "IDirect3DDevice9#1.EndScene()" + returning(D3D_OK));
        EXPECT_EQ(f[12], "IDirect3DDevice9#1.Present(null, null, null, null)" + returning(D3D_OK));
    }
}

TEST_F(FrameDrawing, AngleIsTheFloatSumAndWrapsAtAFullTurn)
{
    // 400 steps of 0.05 make 20 radians, a little over three turns, so the wrap is met three
    // times.
    const unsigned FRAMES = 400;
    headless::closeAfterFrame(FRAMES);
    ProgramRun run = runProgram();
    Lines rotations = linesStartingWith(run.trace, {"D3DXMatrixRotationY"});
    ASSERT_EQ(rotations.size(), FRAMES);

    // The first turn: exactly the n-fold single-precision sum, not n * 0.05.
    float sum = 0.0f;
    for (unsigned n = 1; n <= 125; ++n) {
        sum += STEP;
        ASSERT_EQ(rotationAngle(rotations[n - 1]), sum) << "frame " << n;
    }
    // Shows that the sum and the product really differ after 125 steps, so the exact comparisons
    // above can tell them apart.
    EXPECT_NE(sum, 125 * STEP);
    // Frame 126 passes 2 pi, and a full turn comes off.
    EXPECT_EQ(rotationAngle(rotations[125]), (sum + STEP) - FULL_TURN);

    for (unsigned n = 1; n < FRAMES; ++n) {
        float previous = rotationAngle(rotations[n - 1]), current = rotationAngle(rotations[n]);
        ASSERT_GE(current, 0.0f);
        ASSERT_LT(current, FULL_TURN);
        // At a wrap the difference is negative: from about 6.25 to 0.017 is -6.233, and adding a
        // full turn gives 0.05 again. The tolerance covers the rounding of each sum.
        float step = current - previous;
        if (step < 0)
            step += FULL_TURN;
        ASSERT_NEAR(step, STEP, 1e-6f) << "frame " << n + 1;
    }
}

}  // namespace
