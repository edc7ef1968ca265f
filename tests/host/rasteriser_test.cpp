// The rasteriser's shortcuts against their plain forms: a clear written
// together with the next triangle gives the pixels of a clear followed by
// the triangle, and spans shaded by every kernel the build and CPU have
// give the pixels of the SSE2 ones, both those of the planes worked out
// pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device_kit.h"
#include "nearest_stretch.h"
#include "pipeline.h"
#include "span_writer.h"

namespace {

const uint32_t UNWRITTEN = 0xDEADBEEF;

struct ClearCase {
    const char* name;
    int width, height;
    uint32_t clearColour;
    DWORD cullMode, shadeMode;
    std::vector<Vertex> vertices;  // in clip space
    // How many of the first triangles the cull mode drops: the picture must
    // then be that of the rest drawn with none culled.
    size_t culled = 0;
};

d3d9::Surface unwrittenSurface(const ClearCase& c)
{
    d3d9::Surface s(c.width, c.height);
    s.fill(0, 0, c.width, c.height, UNWRITTEN);
    return s;
}

void draw(d3d9::Surface& target, const ClearCase& c, DWORD cullMode, size_t firstTriangle = 0)
{
    d3d9::DrawState state{IDENTITY, IDENTITY, IDENTITY, false, cullMode, c.shadeMode,
        d3d9::Viewport{0, 0, c.width, c.height}};
    d3d9::drawPrimitives(target, state,
        reinterpret_cast<const uint8_t*>(c.vertices.data() + 3 * firstTriangle),
        d3d9::layoutOf(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(Vertex)),
        d3d9::Primitives{D3DPT_TRIANGLELIST, UINT(c.vertices.size() / 3 - firstTriangle)});
}

// Where two pictures first differ, or nothing if they do not.
::testing::AssertionResult samePixels(
    const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width)
{
    auto differs = std::mismatch(got.begin(), got.end(), want.begin());
    if (differs.first == got.end())
        return ::testing::AssertionSuccess();
    size_t at = size_t(differs.first - got.begin());
    return ::testing::AssertionFailure()
        << "at (" << at % size_t(width) << ", " << at / size_t(width) << ") expected " << std::hex
        << *differs.second << ", got " << *differs.first;
}

TEST(FusedClear, GivesThePixelsOfAClearFollowedByTheDraw)
{
    const uint32_t B = 0xFF0000FF, G = 0xFF00FF00, R = 0xFFFF0000;
    const std::vector<Vertex> turned
        = {{0.4f, -0.5f, 0.5f, B}, {0.0f, 0.6f, 0.3f, G}, {-0.5f, -0.45f, 0.7f, R}};
    const ClearCase cases[] = {
        {"a triangle in the middle", 800, 600, 0, D3DCULL_NONE, D3DSHADE_GOURAUD, turned},
        {"a colour that is no byte fill", 800, 600, 0x336699, D3DCULL_NONE, D3DSHADE_GOURAUD,
            turned},
        {"flat shading, an odd size", 37, 23, 0x010101, D3DCULL_NONE, D3DSHADE_FLAT, turned},
        // The turned triangle is counter-clockwise on screen; the second
        // triangle here, another one, is clockwise.
        {"culled: the clear alone", 800, 600, 0, D3DCULL_CCW, D3DSHADE_GOURAUD, turned, 1},
        {"a culled triangle, then one drawn", 800, 600, 0, D3DCULL_CCW, D3DSHADE_GOURAUD,
            {turned[0], turned[1], turned[2], {-0.2f, 0.2f, 0.5f, R}, {0.6f, 0.3f, 0.5f, G},
                {0.1f, -0.9f, 0.5f, B}},
            1},
        {"no triangle left after clipping", 800, 600, 0, D3DCULL_NONE, D3DSHADE_GOURAUD,
            {{0.1f, 0.1f, -1, B}, {0.2f, 0.1f, -1, G}, {0.1f, 0.2f, -1, R}}},
        {"outside the target", 800, 600, 0, D3DCULL_NONE, D3DSHADE_GOURAUD,
            {{1.5f, 1.5f, 0.5f, B}, {1.9f, 1.5f, 0.5f, G}, {1.5f, 1.9f, 0.5f, R}}},
        {"rows from edge to edge", 64, 48, 0, D3DCULL_NONE, D3DSHADE_GOURAUD,
            {{-1.5f, 1.5f, 0.5f, B}, {1.5f, 1.5f, 0.5f, G}, {0.0f, -0.2f, 0.5f, R}}},
        {"cut by the near plane into more than one triangle", 800, 600, 0, D3DCULL_NONE,
            D3DSHADE_GOURAUD,
            {{-0.5f, -0.5f, -0.5f, B}, {0.5f, -0.5f, 0.5f, G}, {0.0f, 0.5f, 0.5f, R}}},
        {"a second triangle over the first", 800, 600, 0, D3DCULL_NONE, D3DSHADE_GOURAUD,
            {turned[0], turned[1], turned[2], {-0.2f, 0.2f, 0.5f, R}, {0.6f, 0.3f, 0.5f, G},
                {0.1f, -0.9f, 0.5f, B}}},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        d3d9::Surface expected = unwrittenSurface(c);
        expected.fill(0, 0, c.width, c.height, c.clearColour);
        draw(expected, c, c.cullMode);

        d3d9::Surface fused = unwrittenSurface(c);
        fused.clearLater(c.clearColour);
        draw(fused, c, c.cullMode);
        // Read through resolve(), which writes what a draw that wrote nothing left.
        EXPECT_TRUE(samePixels(fused.resolve(), expected.resolve(), c.width));

        if (c.culled) {
            d3d9::Surface uncull = unwrittenSurface(c);
            uncull.fill(0, 0, c.width, c.height, c.clearColour);
            draw(uncull, c, D3DCULL_NONE, c.culled);
            EXPECT_TRUE(samePixels(expected.resolve(), uncull.resolve(), c.width))
                << "not the picture of the triangles after the " << c.culled << " culled";
        }
    }
}

// Pixel (x, y) of the planes worked out alone, in double: each channel over
// w divided by 1/w, clamped and rounded.
uint32_t planePixel(const d3d9::Plane (&planes)[4], int x, int y)
{
    uint32_t pixel = 0;
    for (int k = 0; k < 3; ++k) {
        double channel = std::clamp(planes[k].at(x, y) / planes[3].at(x, y), 0.0, 255.0);
        pixel |= uint32_t(std::lround(channel)) << (8 * k);
    }
    return pixel;
}

// Whether every channel of `a` is within one of `b`'s: the float lanes
// round differently from double, never by more.
bool within1(uint32_t a, uint32_t b)
{
    for (int k = 0; k < 32; k += 8)
        if (std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)) > 1)
            return false;
    return true;
}

// Planes for a span from (x0, y): colour over w that moves by 3, -0.25 and
// 1.5 a pixel from the span's start (blue and red reach 255 and stay), and a
// 1/w that grows by a third along 800 pixels. A lane that starts a pixel
// off is out by 3 in blue, which no rounding hides.
void steepPlanes(int x0, int y, d3d9::Plane (&planes)[4])
{
    const double w0 = 0.0625, dy = 1e-4;
    const double start[3] = {8, 250, 20}, slope[3] = {3, -0.25, 1.5};
    for (int k = 0; k < 3; ++k)
        planes[k] = {w0 * slope[k], dy, w0 * (start[k] - slope[k] * x0) - dy * y};
    planes[3] = {2.6e-5, 0, w0 - 2.6e-5 * x0};
}

const d3d9::SpanKernel KERNELS[]
    = {d3d9::SpanKernel::Avx2, d3d9::SpanKernel::Sse2, d3d9::SpanKernel::Portable};

// The kernels this build has on this CPU, and the one the others are
// compared with: SSE2 where there is one, the portable kernel where not.
std::vector<d3d9::SpanKernel> kernelsHere()
{
    std::vector<d3d9::SpanKernel> here;
    for (d3d9::SpanKernel k : KERNELS)
        if (d3d9::hasSpanKernel(k))
            here.push_back(k);
    return here;
}

d3d9::SpanKernel referenceKernel()
{
    return d3d9::hasSpanKernel(d3d9::SpanKernel::Sse2) ? d3d9::SpanKernel::Sse2
                                                       : d3d9::SpanKernel::Portable;
}

// `count` pixels from (x, y) by `kernel`, with one unwritten pixel either
// side that must stay so.
std::vector<uint32_t> shadedBy(
    d3d9::SpanKernel kernel, const d3d9::SpanPlanes& planes, int count, int x, int y)
{
    std::vector<uint32_t> pixels(size_t(count) + 2, UNWRITTEN);
    d3d9::spanShader(kernel)(pixels.data() + 1, count, planes, x, y);
    EXPECT_EQ(pixels.front(), UNWRITTEN) << d3d9::spanKernelName(kernel);
    EXPECT_EQ(pixels.back(), UNWRITTEN) << d3d9::spanKernelName(kernel);
    return pixels;
}

TEST(SpanShading, EveryPathGivesTheSse2PixelsAndThoseOfThePlanes)
{
    // Without AVX2 the x86 comparison is of SSE2 with the portable kernel,
    // and without SSE2 (ARM64) the portable kernel meets the planes alone:
    // the run says which.
    std::string paths;
    for (d3d9::SpanKernel k : kernelsHere())
        if (k != referenceKernel())
            paths += std::string(paths.empty() ? "" : ", ") + d3d9::spanKernelName(k);
    paths = (paths.empty() ? "" : paths + " against ") + d3d9::spanKernelName(referenceKernel())
        + (paths.empty() ? " alone (this build has no other kernel)" : "")
        + ", and it against the planes";
    RecordProperty("span_paths", paths);
    std::printf("span shading: %s\n", paths.c_str());
    const int y = 77;
    for (int count : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 333, 800}) {
        for (int x : {0, 1, 6, 401}) {
            SCOPED_TRACE(::testing::Message() << count << " pixels from x " << x);
            d3d9::Plane planes[4];
            steepPlanes(x, y, planes);
            const d3d9::SpanPlanes prepared(planes);
            std::vector<uint32_t> plain = shadedBy(referenceKernel(), prepared, count, x, y);
            for (d3d9::SpanKernel k : kernelsHere())
                EXPECT_EQ(shadedBy(k, prepared, count, x, y), plain) << d3d9::spanKernelName(k);
            std::vector<uint32_t> inUse(size_t(count) + 2, UNWRITTEN);
            d3d9::shadeSpan(inUse.data() + 1, count, prepared, x, y);
            EXPECT_EQ(inUse, plain) << "the kernel in use";
            EXPECT_NE(plain[1], UNWRITTEN);
            for (int i = 0; i < count; ++i)
                if (!within1(plain[i + 1], planePixel(planes, x + i, y))) {
                    ADD_FAILURE() << "pixel " << i << ": " << std::hex << plain[i + 1]
                                  << " where the planes give " << planePixel(planes, x + i, y);
                    break;
                }
        }
    }
}

// Planes whose 1/w passes through 0 inside the span, so that each channel
// over w grows past any 32-bit integer, reaches infinity and turns NaN
// (0 times infinity) and negative, as hostile vertices can make it: every
// kernel gives the pixels the SSE2 conversion does (0 for a value no 32-bit
// integer holds, however large).
TEST(SpanShading, EveryPathGivesTheSse2PixelsWhereChannelsOverflow)
{
    const int x = 3, y = 5, count = 64;
    d3d9::Plane planes[4] = {{0, 0, 200}, {-8, 0, 256}, {1e30, 0, -1e31}, {-1.0 / 32, 0, 1}};
    const d3d9::SpanPlanes prepared(planes);
    std::vector<uint32_t> plain = shadedBy(referenceKernel(), prepared, count, x, y);
    // Pixel 29 is where 1/w is 0: blue infinite, green NaN.
    EXPECT_EQ(plain[1 + 29] & 0xFFFFu, 0u);
    for (d3d9::SpanKernel k : kernelsHere()) {
        std::vector<uint32_t> theirs = shadedBy(k, prepared, count, x, y);
        for (int i = 0; i < count; ++i)
            if (theirs[size_t(i) + 1] != plain[size_t(i) + 1]) {
                ADD_FAILURE() << d3d9::spanKernelName(k) << ", pixel " << i << ": " << std::hex
                              << theirs[size_t(i) + 1] << " where "
                              << d3d9::spanKernelName(referenceKernel()) << " gives "
                              << plain[size_t(i) + 1];
                break;
            }
    }
}

// A span shaded straight into the columns of a row shown at another width
// gives each of them the pixel that shading the whole span and taking the
// column through the stretch gives; no other column is written.
TEST(SpanShading, SampledColumnsAreThoseOfTheWholeSpanStretched)
{
    const int y = 77, sourceWidth = 800;
    // Shrinking a little (runs of columns), halving (every other column),
    // shrinking and enlarging by other ratios (a column at a time).
    for (int targetWidth : {792, 400, 1600, 3840, 333, 801, 1, 7, 8192}) {
        d3d9::NearestStretch stretch;
        stretch.plan(sourceWidth, 1, targetWidth, 1);
        const d3d9::ColumnSampling sampling = stretch.sampling();
        for (int count : {1, 2, 3, 7, 8, 9, 15, 16, 17, 33, 333, 800}) {
            for (int first : {0, 1, 2, 6, 401}) {
                if (first + count > sourceWidth)
                    continue;
                const int last = first + count - 1;
                SCOPED_TRACE(::testing::Message()
                    << "to width " << targetWidth << ": " << count << " pixels from x " << first);
                d3d9::Plane planes[4];
                steepPlanes(first, y, planes);
                const d3d9::SpanPlanes prepared(planes);
                std::vector<uint32_t> row(sourceWidth, UNWRITTEN);
                d3d9::spanShader(referenceKernel())(row.data() + first, count, prepared, first, y);
                std::vector<uint32_t> expected(size_t(targetWidth), UNWRITTEN);
                stretch.stretchColumns(row.data(), expected.data(), 0, targetWidth);
                std::vector<uint32_t> best(size_t(targetWidth), UNWRITTEN);
                d3d9::shadeSampledSpan(best.data(), first, last, prepared, y, sampling);
                EXPECT_EQ(best, expected) << "the kernel in use";
                for (d3d9::SpanKernel k : kernelsHere()) {
                    std::vector<uint32_t> by(size_t(targetWidth), UNWRITTEN);
                    d3d9::sampledSpanShader(k)(by.data(), first, last, prepared, y, sampling);
                    EXPECT_EQ(by, expected) << d3d9::spanKernelName(k);
                }
            }
        }
    }
}

}  // namespace
