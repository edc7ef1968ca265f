// The pipeline on its own, given vertices and matrices no sensible program
// would pass: NaN and infinite coordinates, a vertex at the eye, clip w near
// zero, coordinates of 1e10 and 1e30. Nothing may be read or written outside
// the target (the asan preset runs this), no pixel may get the X byte, and
// what is drawn must be what the geometry says.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <limits>
#include <random>
#include <vector>

#include "clipper.h"
#include "device_kit.h"
#include "pipeline.h"

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();
const int WIDTH = 800, HEIGHT = 600;
const long ALL = long(WIDTH) * HEIGHT;
const D3DCOLOR WHITE = 0xFFFFFFFF, RED = 0xFFFF0000, BLACK = 0xFF000000;

// The program's camera and lens, with the near plane given.
D3DMATRIX programView()
{
    D3DXVECTOR3 eye(0.0f, 0.0f, 10.0f), lookAt(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &lookAt, &up);
    return view;
}

D3DMATRIX programProjection(float nearPlane)
{
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4.0f, 800.0f / 600.0f, nearPlane, 100.0f);
    return projection;
}

D3DMATRIX rotationY(float angle)
{
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, angle);
    return m;
}

enum class Space {
    CLIP,  // vertices in clip space, their z giving w (and clip z = w / 2)
    PROGRAM,  // the program's view and projection; world is a turn about y
    NEAR_ZERO,  // the same with the near plane at 0, so the eye has w = 0
    WORLD_ROWS,  // vertices (1, 0, 0), (0, 1, 0), (0, 0, 1): clip space is the world's rows
};

// Where a pixel centre lies from the boundary of what should be drawn, in
// pixels: positive inside, negative outside; within a pixel either is right.
using Inside = std::function<double(double x, double y)>;

double everywhere(double, double)
{
    return INFINITY;
}
double nowhere(double, double)
{
    return -INFINITY;
}

// Signed distance to the line through a and b, positive on its right on screen.
double rightOf(double ax, double ay, double bx, double by, double x, double y)
{
    return ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / std::hypot(bx - ax, by - ay);
}

// A triangle clockwise on screen, given in pixels.
Inside screenTriangle(double ax, double ay, double bx, double by, double cx, double cy)
{
    return [=](double x, double y) {
        return std::min({rightOf(ax, ay, bx, by, x, y), rightOf(bx, by, cx, cy, x, y),
            rightOf(cx, cy, ax, ay, x, y)});
    };
}

// Pixels above the line from the lower left corner to the upper right one.
double aboveTheDiagonal(double x, double y)
{
    return -rightOf(0, 600, 800, 0, x, y);
}

// The plane z = 0 turned by `angle` about y, seen by the program's camera:
// the columns between those where it is at the near and the far plane's
// depth. The plane holds (s cos a, y, -s sin a); its view x is minus the
// world's x and its depth 10 minus the world's z.
Inside turnedPlane(double angle)
{
    double xScale = 0.75 / std::tan(M_PI / 8);
    auto column = [=](double depth) {
        double s = (depth - 10) / std::sin(angle);
        return 400 * (1 - s * std::cos(angle) * xScale / depth);
    };
    double a = column(1), b = column(100);
    double low = std::min(a, b), high = std::max(a, b);
    return [=](double x, double) { return std::min(x - low, high - x); };
}

// Exact geometry of a triangle given in clip space: a pixel centre at
// (X, Y) in the viewport's terms is covered where some point of the triangle,
// inside the near and far planes, has x - X w = y - Y w = 0. Those two
// equations leave one line of barycentric weights, their cross product.
bool coversCentre(const float (&v)[3][4], double x, double y)
{
    double ndcX = x / 400 - 1, ndcY = 1 - y / 300, a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = double(v[i][0]) - ndcX * v[i][3];
        b[i] = double(v[i][1]) - ndcY * v[i][3];
    }
    double weight[3]
        = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double sign = weight[0] + weight[1] + weight[2] < 0 ? -1 : 1, z = 0, w = 0;
    for (int i = 0; i < 3; ++i) {
        if (sign * weight[i] < 0)
            return false;
        z += sign * weight[i] * v[i][2];
        w += sign * weight[i] * v[i][3];
    }
    return w > 0 && z >= 0 && z <= w;
}

// Drawn or black where the pixel centre and its eight neighbours agree.
Inside clipSpaceTriangle(const float (&v)[3][4])
{
    return [&v](double x, double y) {
        bool centre = coversCentre(v, x, y);
        for (double dy : {-1.0, 0.0, 1.0})
            for (double dx : {-1.0, 0.0, 1.0})
                if (coversCentre(v, x + dx, y + dy) != centre)
                    return 0.0;
        return centre ? 2.0 : -2.0;
    };
}

// A world matrix whose rows are the clip-space vertices, for UNIT_VERTICES.
D3DMATRIX rows(const float (&v)[3][4])
{
    return {{{v[0][0], v[0][1], v[0][2], v[0][3], v[1][0], v[1][1], v[1][2], v[1][3], v[2][0],
        v[2][1], v[2][2], v[2][3], 0, 0, 0, 0}}};
}

const std::vector<Vertex> UNIT_VERTICES = {{1, 0, 0, WHITE}, {0, 1, 0, WHITE}, {0, 0, 1, WHITE}};

struct Case {
    const char* name;
    std::vector<Vertex> vertices;
    Space space;
    float angle;  // of the world's turn about y, in PROGRAM and NEAR_ZERO
    Inside inside;
    // If not 0, every covered pixel but `strays` has this colour.
    uint32_t colour;
    long strays;
    D3DMATRIX world = {};  // in WORLD_ROWS
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<uint32_t> draw(const Case& c)
{
    d3d9::Surface target(WIDTH, HEIGHT);
    d3d9::DrawState state{
        IDENTITY, IDENTITY, IDENTITY, false, D3DCULL_NONE, D3DSHADE_GOURAUD, {0, 0, WIDTH, HEIGHT}};
    if (c.space == Space::CLIP) {
        state.projection = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0}}};
    } else if (c.space == Space::WORLD_ROWS) {
        state.world = c.world;
    } else {
        state.world = rotationY(c.angle);
        state.view = programView();
        state.projection = programProjection(c.space == Space::NEAR_ZERO ? 0.0f : 1.0f);
    }
    // The vertices in a buffer of their own size, so that a read past them shows.
    std::vector<uint8_t> bytes(c.vertices.size() * sizeof(Vertex));
    std::memcpy(bytes.data(), c.vertices.data(), bytes.size());
    d3d9::drawPrimitives(target, state, bytes.data(),
        d3d9::layoutOf(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(Vertex)),
        d3d9::Primitives{D3DPT_TRIANGLELIST, UINT(c.vertices.size() / 3)});
    return target.resolve();
}

// Clip-space position of a back-buffer position at w = 1.
float clipX(double x)
{
    return float(x / 400.0 - 1.0);
}
float clipY(double y)
{
    return float(1.0 - y / 300.0);
}

// A triangle from pixel (100, 500) to (700, 500) and (400, 100), with one
// vertex given at `w` (its position scaled by w, so it lands in the same place).
std::vector<Vertex> withW(float w, D3DCOLOR near, D3DCOLOR far)
{
    return {{clipX(100) * w, clipY(500) * w, w, near}, {clipX(700), clipY(500), 1, far},
        {clipX(400), clipY(100), 1, far}};
}
const Inside WITH_W_INSIDE = screenTriangle(100, 500, 400, 100, 700, 500);

// Triangles a float clipper that pushed inside vertices without a test of
// its room wrote past its array with: a vertex on a corner of the guard band
// and on the near plane at once. Clip x, y, z, w.
const float CORNER_ON_NEAR_PLANE[][3][4] = {
    {{-0x1.3a00bep+4f, -0x1.3a00bep+4f, 0, 0x1.3a00bep+1f},
        {-0x1.e40fbap+3f, -0x1.56102ep+4f, 0x1.046362p+2f, 0x1.e40fbap+0f},
        {0x1.942f42p+6f, 0x1.aecdaap+6f, -0x1.914818p-1f, 0x1.6a0ba2p+2f}},
    {{0x1.a91fd6p+5f, -0x1.a91fd6p+5f, 0, 0x1.a91fd6p+2f},
        {0x1.dba1ap+5f, -0x1.f70062p+6f, 0x1.0ca2b8p+4f, 0x1.96633ap+2f},
        {-0x1.906da8p+6f, 0x1.eb4bccp+6f, -0x1.c62d6ap+1f, 0x1.ead4bp+2f}},
    {{-0x1.095a16p+4f, 0x1.095a16p+4f, 0, 0x1.095a16p+1f},
        {-0x1.018efp+7f, 0x1.f2ccdcp+6f, 0x1.3f660cp+4f, 0x1.d5cdbap+2f},
        {0x1.9fe748p+5f, -0x1.da43c2p+4f, -0x1.c2275ep-1f, 0x1.da43c2p+1f}},
};

const Case CASES[] = {
    // Non-finite coordinates: the triangle has no place on screen.
    {"NaN x", {{NaN, 0, 1, WHITE}, {1, 0, 1, WHITE}, {0, 1, 1, WHITE}}, Space::CLIP, 0, nowhere, 0,
        0},
    {"NaN w through the matrices",
        {{0, 0, NaN, WHITE}, {1, -1, 0.5f, WHITE}, {-1, -1, 0.5f, WHITE}}, Space::PROGRAM, 0,
        nowhere, 0, 0},
    {"infinite y", {{0, INF, 1, WHITE}, {1, 0, 1, WHITE}, {-1, 0, 1, WHITE}}, Space::CLIP, 0,
        nowhere, 0, 0},
    {"a transform that overflows float",
        {{3e38f, 3e38f, 0, WHITE}, {1, -1, 0, WHITE}, {-1, -1, 0, WHITE}}, Space::PROGRAM, 0,
        nowhere, 0, 0},
    // A vertex at the eye (near plane 0 gives it w = 0): the triangle's plane
    // holds the eye, so it is seen edge on.
    {"a vertex at the eye with the near plane at 0",
        {{0, 0, 10, WHITE}, {3, -3, 0, WHITE}, {-3, -3, 0, WHITE}}, Space::NEAR_ZERO, 0, nowhere, 0,
        0},
    // Clip w near and below float's smallest normal number: the positions
    // are those of w = 1, and the tiny-w vertex's colour fills the triangle.
    {"clip w of 1e-37", withW(1e-37f, RED, BLACK), Space::CLIP, 0, WITH_W_INSIDE, 0xFF0000, 800},
    {"clip w of 1e-39", withW(1e-39f, RED, BLACK), Space::CLIP, 0, WITH_W_INSIDE, 0xFF0000, 800},
    {"clip w of the smallest float",
        {{-1e-45f, -1e-45f, 1e-45f, RED}, {1, -1, 1, BLACK}, {0, 1, 1, BLACK}}, Space::CLIP, 0,
        screenTriangle(0, 600, 400, 0, 800, 600), 0xFF0000, 1000},
    {"the other vertices at w = 1e-37", withW(1e37f, BLACK, RED), Space::CLIP, 0, WITH_W_INSIDE,
        0xFF0000, 800},
    // Finite mixes of 1e29 and 1: the bottom edge is the bottom of the
    // screen, the others far outside it.
    {"1e29 and 1 in clip space",
        {{-1e29f, -1, 1, WHITE}, {0, 1e29f, 1, WHITE}, {1e29f, -1, 1, WHITE}}, Space::CLIP, 0,
        everywhere, 0xFFFFFF, 0},
    {"1e29 and 1 in x and w", {{1e29f, 0, 1e29f, WHITE}, {-1, 1, 1, WHITE}, {-1, -1, 1, WHITE}},
        Space::CLIP, 0, screenTriangle(0, 600, 0, 0, 800, 300), 0xFFFFFF, 0},
    // Triangles far larger than the screen cover all of it.
    {"1e8 in clip space", {{-1e8f, -1e8f, 1, WHITE}, {0, 1e8f, 1, WHITE}, {1e8f, -1e8f, 1, WHITE}},
        Space::CLIP, 0, everywhere, 0xFFFFFF, 0},
    {"1e10 in clip space",
        {{-1e10f, -1e10f, 1, WHITE}, {0, 1e10f, 1, WHITE}, {1e10f, -1e10f, 1, WHITE}}, Space::CLIP,
        0, everywhere, 0xFFFFFF, 0},
    {"1e30 in clip space",
        {{-1e30f, -1e30f, 1, WHITE}, {0, 1e30f, 1, WHITE}, {1e30f, -1e30f, 1, WHITE}}, Space::CLIP,
        0, everywhere, 0xFFFFFF, 0},
    {"1e10 across the diagonal",
        {{-1e10f, -1e10f, 1, WHITE}, {-1e10f, 1e10f, 1, WHITE}, {1e10f, 1e10f, 1, WHITE}},
        Space::CLIP, 0, aboveTheDiagonal, 0xFFFFFF, 0},
    {"1e30 across the diagonal",
        {{-1e30f, -1e30f, 1, WHITE}, {-1e30f, 1e30f, 1, WHITE}, {1e30f, 1e30f, 1, WHITE}},
        Space::CLIP, 0, aboveTheDiagonal, 0xFFFFFF, 0},
    {"1e30 in world space, turned 1.3 radians",
        {{-1e30f, -1e30f, 0, WHITE}, {0, 1e30f, 0, WHITE}, {1e30f, -1e30f, 0, WHITE}},
        Space::PROGRAM, 1.3f, turnedPlane(1.3f), 0xFFFFFF, 0},
    // The inputs that overflowed the clipper's array once.
    {"a guard band corner on the near plane", UNIT_VERTICES, Space::WORLD_ROWS, 0,
        clipSpaceTriangle(CORNER_ON_NEAR_PLANE[0]), 0xFFFFFF, 0, rows(CORNER_ON_NEAR_PLANE[0])},
    {"another guard band corner on the near plane", UNIT_VERTICES, Space::WORLD_ROWS, 0,
        clipSpaceTriangle(CORNER_ON_NEAR_PLANE[1]), 0xFFFFFF, 0, rows(CORNER_ON_NEAR_PLANE[1])},
    {"a third guard band corner on the near plane", UNIT_VERTICES, Space::WORLD_ROWS, 0,
        clipSpaceTriangle(CORNER_ON_NEAR_PLANE[2]), 0xFFFFFF, 0, rows(CORNER_ON_NEAR_PLANE[2])},
    {"1e30 in world space, facing the camera",
        {{-1e30f, -1e30f, 0, WHITE}, {0, 1e30f, 0, WHITE}, {1e30f, -1e30f, 0, WHITE}},
        Space::PROGRAM, 0, everywhere, 0xFFFFFF, 0},
};

class PipelineRobustness : public testing::TestWithParam<Case> { };

TEST_P(PipelineRobustness, DrawsWhatTheGeometrySays)
{
    const Case& c = GetParam();
    std::vector<uint32_t> pixels = draw(c);
    long wrong = 0, strays = 0, withX = 0;
    std::string first;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            uint32_t p = pixels[size_t(y) * WIDTH + x];
            withX += (p >> 24) != 0;
            strays += p != 0 && c.colour && p != c.colour;
            double inside = c.inside(x, y);
            if (std::abs(inside) > 1 && (inside > 0) != (p != 0) && !wrong++)
                first = "at " + std::to_string(x) + "," + std::to_string(y) + " expected "
                    + (inside > 0 ? "drawn" : "black") + ", got " + std::to_string(p);
        }
    EXPECT_EQ(withX, 0) << "pixels with the X byte set";
    EXPECT_EQ(wrong, 0) << "pixels drawn where they should not be or not drawn, first " << first;
    EXPECT_LE(strays, c.strays) << "covered pixels not of colour " << std::hex << c.colour;
}

INSTANTIATE_TEST_SUITE_P(Hostile, PipelineRobustness, testing::ValuesIn(CASES),
    [](const testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

d3d9::ClipVertex clipVertex(const float (&v)[4])
{
    return {v[0], v[1], v[2], v[3], {}};
}

// Inside every plane, give or take rounding.
bool inClipVolume(const d3d9::ClipVertex& v)
{
    double slack = 1e-12 * (std::abs(v.x) + std::abs(v.y) + std::abs(v.z) + std::abs(v.w));
    double g = d3d9::GUARD_BAND * v.w;
    return v.z >= -slack && v.z <= v.w + slack && std::abs(v.x) <= g + slack
        && std::abs(v.y) <= g + slack;
}

// Random triangles with vertices put on planes and on their intersections,
// the inputs that make a thin polygon seem to cross a plane more than twice.
std::vector<std::array<d3d9::ClipVertex, 3>> onPlanes(int count)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1, 1), positive(0.01, 10);
    std::vector<std::array<d3d9::ClipVertex, 3>> triangles;
    for (const auto& t : CORNER_ON_NEAR_PLANE)
        triangles.push_back({clipVertex(t[0]), clipVertex(t[1]), clipVertex(t[2])});
    while (int(triangles.size()) < count) {
        std::array<d3d9::ClipVertex, 3> t;
        for (d3d9::ClipVertex& v : t) {
            float w = float(positive(random));
            v = {float(unit(random) * 20 * w), float(unit(random) * 20 * w),
                float((unit(random) + 0.5) * 2 * w), w, {}};
            unsigned r = random();
            if (r & 1)
                v.x = (r & 2 ? 8 : -8) * w;
            if (r & 4)
                v.y = (r & 8 ? 8 : -8) * w;
            if (r & 16)
                v.z = r & 32 ? w : 0;
        }
        triangles.push_back(t);
    }
    return triangles;
}

TEST(Clipper, StaysInItsArrayAndTheVolumeForEveryPlaneOrder)
{
    auto triangles = onPlanes(2000);
    d3d9::ClipPlane order[d3d9::PLANE_COUNT];
    std::copy(std::begin(d3d9::CLIP_ORDER), std::end(d3d9::CLIP_ORDER), order);
    std::sort(std::begin(order), std::end(order));
    int orders = 0;
    do {
        ++orders;
        for (const auto& t : triangles) {
            d3d9::ClippedPolygon polygon;
            std::copy(t.begin(), t.end(), polygon);
            int count = d3d9::clipTriangle(polygon, order);
            ASSERT_LE(count, d3d9::MAX_CLIPPED);
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(inClipVolume(polygon[i]))
                    << "vertex " << i << " of " << count << " outside, order " << orders;
        }
    } while (std::next_permutation(std::begin(order), std::end(order)));
}

TEST(Clipper, OnePassAddsAtMostOneVertexEvenToAPolygonThatZigzagsAcrossItsPlane)
{
    // A convex polygon crosses a plane at most twice; rounding can leave one
    // that seems to cross it more often, as these zigzags do on purpose.
    // Each pass must still make at most one vertex more than it was given,
    // or clipTriangle's bound of MAX_CLIPPED fails for some plane order. So
    // it keeps the count / 2 vertices inside and makes the first two
    // crossings alone: count / 2 + 2. A third crossing would make one more
    // and still be within count + 1.
    auto at = [](double x, double y, double z) { return d3d9::ClipVertex{x, y, z, 1, {}}; };
    const d3d9::ClipVertex inside = at(0.5, 0.5, 0.5);
    const d3d9::ClipVertex outside[d3d9::PLANE_COUNT] = {at(0.5, 0.5, -1), at(0.5, 0.5, 2),
        at(9, 0.5, 0.5), at(-9, 0.5, 0.5), at(0.5, 9, 0.5), at(0.5, -9, 0.5)};
    for (int plane = 0; plane < d3d9::PLANE_COUNT; ++plane) {
        for (int count = 4; count <= d3d9::MAX_CLIPPED - 1; count += 2) {
            SCOPED_TRACE("plane " + std::to_string(plane) + ", " + std::to_string(count)
                + " vertices in and out by turns");
            d3d9::ClipVertex polygon[d3d9::MAX_CLIPPED];
            for (int i = 0; i < count; ++i)
                polygon[i] = i % 2 ? outside[plane] : inside;
            // Room for every crossing, so that a pass that takes too many
            // says so here instead of writing past the array.
            d3d9::ClipVertex out[2 * d3d9::MAX_CLIPPED];
            EXPECT_EQ(
                d3d9::clipAgainst(polygon, count, d3d9::ClipPlane(plane), out), count / 2 + 2);
        }
    }
}

}  // namespace
