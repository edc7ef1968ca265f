// The stand-in device on its own: reference counts, refused calls, default
// states and the rasterisation rules a program can see.
#include <gtest/gtest.h>

#include <d3d9.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "d3d9_control.h"
#include "device_kit.h"
#include "host_fixture.h"
#include "hresult_assertions.h"
#include "refusal_reason.h"
#include "test_window.h"
#include "windowed_parameters.h"

namespace {

const D3DCOLOR WHITE = 0xFFFFFFFF;

class DeviceTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        window = createTestWindow("DeviceTest");
        ASSERT_NE(window, nullptr);
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3D, nullptr);
        ASSERT_HR_EQ(createDevice(direct3D, window, &device), D3D_OK);
    }

    void TearDown() override
    {
        if (buffer)
            buffer->Release();
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(direct3D->Release(), 0u);
        HostTest::TearDown();
    }

    // Vertices straight in clip space: every transform is the identity.
    IDirect3DVertexBuffer9* makeBuffer(const std::vector<Vertex>& vertices)
    {
        IDirect3DVertexBuffer9* made = nullptr;
        EXPECT_HR_EQ(createTriangleBuffer(device, vertices, &made), D3D_OK);
        return made;
    }

    // Clears to `background` (black unless given), draws the triangles with
    // the states given, and returns the back buffer with alpha dropped.
    std::vector<uint32_t> draw(const std::vector<Vertex>& vertices, DWORD lighting, DWORD cull,
        D3DCOLOR background = 0xFF000000)
    {
        if (buffer)
            buffer->Release();
        buffer = makeBuffer(vertices);
        EXPECT_HR_EQ(device->SetRenderState(D3DRS_LIGHTING, lighting), D3D_OK);
        EXPECT_HR_EQ(device->SetRenderState(D3DRS_CULLMODE, cull), D3D_OK);
        EXPECT_HR_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0), D3D_OK);
        EXPECT_HR_EQ(device->BeginScene(), D3D_OK);
        EXPECT_HR_EQ(device->SetFVF(VERTEX_FVF), D3D_OK);
        EXPECT_HR_EQ(device->SetStreamSource(0, buffer, 0, sizeof(Vertex)), D3D_OK);
        EXPECT_HR_EQ(
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertices.size() / 3)), D3D_OK);
        EXPECT_HR_EQ(device->EndScene(), D3D_OK);
        std::vector<uint32_t> pixels = d3d9::backBufferPixels(device);
        for (uint32_t& p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }

    // Clip-space x, y of a back-buffer position, so tests can place edges
    // on pixel centres exactly.
    static float clipX(double x) { return float(x / 400.0 - 1.0); }
    static float clipY(double y) { return float(1.0 - y / 300.0); }

    HWND window = nullptr;
    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
};

long covered(const std::vector<uint32_t>& pixels)
{
    long n = 0;
    for (uint32_t p : pixels)
        n += p != 0;
    return n;
}

TEST(Direct3DCreate9, RefusesAnotherSdkVersion)
{
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION - 1), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(DeviceTest, HoldsItsDirect3DAndABoundBuffer)
{
    EXPECT_EQ(refCount(direct3D), 2u);  // ours and the device's
    buffer = makeBuffer({{0, 0, 0, WHITE}, {1, 0, 0, WHITE}, {0, 1, 0, WHITE}});
    EXPECT_EQ(refCount(buffer), 1u);  // ours alone
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    EXPECT_EQ(refCount(buffer), 2u);  // and the stream's
    device->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(refCount(buffer), 1u);  // the stream let it go
}

TEST_F(DeviceTest, CreateDeviceRefusesBadRequestsAndLeavesNoDevice)
{
    const D3DPRESENT_PARAMETERS good = windowedParameters(window);
    struct Case {
        const char* name;
        UINT adapter;
        D3DDEVTYPE type;
        DWORD flags;
        std::function<void(D3DPRESENT_PARAMETERS&)> change;
        HRESULT expected;
        d3d9::Reason reason;  // which check refuses it
    };
    auto same = [](D3DPRESENT_PARAMETERS&) {};
    const DWORD SOFTWARE = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    const Case cases[] = {
        {"second adapter", 1, D3DDEVTYPE_HAL, SOFTWARE, same, D3DERR_INVALIDCALL,
            d3d9::Reason::NoSuchAdapter},
        {"reference device", 0, D3DDEVTYPE_REF, SOFTWARE, same, D3DERR_NOTAVAILABLE,
            d3d9::Reason::NoSuchDeviceType},
        {"no vertex processing", 0, D3DDEVTYPE_HAL, 0, same, D3DERR_INVALIDCALL,
            d3d9::Reason::NoVertexProcessing},
        {"two kinds of vertex processing", 0, D3DDEVTYPE_HAL,
            SOFTWARE | D3DCREATE_HARDWARE_VERTEXPROCESSING, same, D3DERR_INVALIDCALL,
            d3d9::Reason::MoreThanOneVertexProcessing},
        {"no swap effect", 0, D3DDEVTYPE_HAL, SOFTWARE,
            [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = D3DSWAPEFFECT(0); }, D3DERR_INVALIDCALL,
            d3d9::Reason::NoSuchSwapEffect},
        {"copy with two back buffers", 0, D3DDEVTYPE_HAL, SOFTWARE,
            [](D3DPRESENT_PARAMETERS& p) {
                p.SwapEffect = D3DSWAPEFFECT_COPY;
                p.BackBufferCount = 2;
            },
            D3DERR_INVALIDCALL, d3d9::Reason::CopyChainOfOneBuffer},
        {"no window", 0, D3DDEVTYPE_HAL, SOFTWARE,
            [](D3DPRESENT_PARAMETERS& p) { p.hDeviceWindow = reinterpret_cast<HWND>(8); },
            D3DERR_INVALIDCALL, d3d9::Reason::NoDeviceWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DPRESENT_PARAMETERS pp = good;
        c.change(pp);
        IDirect3DDevice9* made = reinterpret_cast<IDirect3DDevice9*>(1);
        d3d9::forgetRefusals();
        EXPECT_HR_EQ(
            direct3D->CreateDevice(c.adapter, c.type, window, c.flags, &pp, &made), c.expected);
        EXPECT_STREQ(d3d9::reasonName(d3d9::lastRefusal()), d3d9::reasonName(c.reason));
        EXPECT_EQ(made, nullptr);
    }
}

TEST_F(DeviceTest, ClearWritesEachRectangleClippedToTheTargetAndNothingElse)
{
    // Each row's rectangles are cleared over a known background; the back
    // buffer must then be the background with exactly the rectangles as
    // clipped by hand to the 800 x 600 target, the X byte still 0.
    const D3DCOLOR BACKGROUND = 0xFF203040, PAINT = 0xFFA0B0C0;
    struct Box {
        int x1, y1, x2, y2;  // [x1, x2) x [y1, y2)
    };
    struct Case {
        const char* name;
        std::vector<D3DRECT> rects;
        std::vector<Box> cleared;
    };
    const LONG MIN = LONG(INT_MIN), MAX = LONG(INT_MAX);
    const Case cases[] = {
        {"inside", {{10, 20, 30, 25}}, {{10, 20, 30, 25}}},
        {"the last pixel", {{799, 599, 800, 600}}, {{799, 599, 800, 600}}},
        {"across the left edge", {{-5, 100, 3, 110}}, {{0, 100, 3, 110}}},
        {"across the top edge", {{100, -7, 104, 2}}, {{100, 0, 104, 2}}},
        {"across the right edge", {{795, 100, 805, 110}}, {{795, 100, 800, 110}}},
        {"across the bottom edge", {{100, 590, 110, 700}}, {{100, 590, 110, 600}}},
        {"from INT_MIN to INT_MAX", {{MIN, MIN, MAX, MAX}}, {{0, 0, 800, 600}}},
        {"from the INT_MIN corner", {{MIN, MIN, 5, 6}}, {{0, 0, 5, 6}}},
        {"to the INT_MAX corner", {{790, 595, MAX, MAX}}, {{790, 595, 800, 600}}},
        {"empty", {{50, 50, 50, 60}}, {}},
        {"ending on the left edge", {{-10, 0, 0, 10}}, {}},
        {"beyond the right edge", {{800, 0, 900, 10}}, {}},
        {"inverted", {{60, 50, 40, 70}}, {}},
        {"inverted from INT_MAX to INT_MIN", {{MAX, 0, MIN, 600}}, {}},
        {"{1, 0, INT_MIN, 1}", {{1, 0, MIN, 1}}, {}},
        {"an inverted one, then one inside", {{60, 50, 40, 70}, {10, 20, 30, 25}},
            {{10, 20, 30, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> expected(800 * 600, BACKGROUND & 0xFFFFFF);
        for (const Box& b : c.cleared)
            for (int y = b.y1; y < b.y2; ++y)
                for (int x = b.x1; x < b.x2; ++x)
                    expected[size_t(y) * 800 + x] = PAINT & 0xFFFFFF;

        ASSERT_HR_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, BACKGROUND, 1.0f, 0), D3D_OK);
        ASSERT_HR_EQ(
            device->Clear(DWORD(c.rects.size()), c.rects.data(), D3DCLEAR_TARGET, PAINT, 1.0f, 0),
            D3D_OK);
        const std::vector<uint32_t>& pixels = d3d9::backBufferPixels(device);
        ASSERT_EQ(pixels.size(), expected.size());
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] != expected[i] && !wrong++)
                first = i;
        EXPECT_EQ(wrong, 0u) << "first at (" << first % 800 << ", " << first / 800
                             << "): " << std::hex << pixels[first] << " instead of "
                             << expected[first];
    }
}

// The one colour of a whole picture, or NOT_UNIFORM.
const uint32_t NOT_UNIFORM = 0xFFFFFFFF;
uint32_t uniformColour(const std::vector<uint32_t>& pixels)
{
    if (pixels.empty())
        return NOT_UNIFORM;
    for (uint32_t p : pixels)
        if ((p & 0xFFFFFF) != (pixels[0] & 0xFFFFFF))
            return NOT_UNIFORM;
    return pixels[0] & 0xFFFFFF;
}

TEST_F(DeviceTest, PresentLeavesTheBackBufferAsItsSwapEffectSays)
{
    // A copy chain keeps its back buffer; after each Present a flip chain
    // gives back the buffer it presented BackBufferCount Presents earlier
    // (black while there is none). The window shows each back buffer as it
    // was presented.
    const uint32_t RED = 0xFF0000, GREEN = 0x00FF00;
    struct Case {
        const char* name;
        D3DSWAPEFFECT effect;
        UINT backBuffers;
        uint32_t afterPresent[3];  // the back buffer after each Present
    };
    const Case cases[] = {
        {"copy", D3DSWAPEFFECT_COPY, 1, {RED, GREEN, GREEN}},
        {"flip, one back buffer", D3DSWAPEFFECT_FLIP, 1, {0, RED, GREEN}},
        {"flip, two back buffers", D3DSWAPEFFECT_FLIP, 2, {0, 0, RED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DDevice9* chain = nullptr;
        ASSERT_HR_EQ(createDevice(direct3D, window, &chain,
                         [&](D3DPRESENT_PARAMETERS& p) {
                             p.SwapEffect = c.effect;
                             p.BackBufferCount = c.backBuffers;
                         }),
            D3D_OK);
        // Red, then green, then whatever the back buffer holds by then.
        const D3DCOLOR clears[] = {0xFFFF0000, 0xFF00FF00};
        for (int present = 0; present < 3; ++present) {
            SCOPED_TRACE("Present " + std::to_string(present + 1));
            if (present < 2)
                chain->Clear(0, nullptr, D3DCLEAR_TARGET, clears[present], 1.0f, 0);
            uint32_t drawn = uniformColour(d3d9::backBufferPixels(chain));
            EXPECT_HR_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            EXPECT_EQ(uniformColour(headless::lastFrame().pixels), drawn);
            EXPECT_EQ(uniformColour(d3d9::backBufferPixels(chain)), c.afterPresent[present]);
        }
        EXPECT_EQ(chain->Release(), 0u);
    }
}

TEST_F(DeviceTest, AFlipPresentedUnseenTakesItsPendingClearWithTheBufferPresented)
{
    // A clear nothing has read, presented while the window shows nothing,
    // belongs to the buffer presented: the flip gives back the other one,
    // black, and the cleared one comes back with the next Present.
    const uint32_t RED = 0xFF0000;
    D3DPRESENT_PARAMETERS pp = windowedParameters(window, 800, 600, D3DSWAPEFFECT_FLIP);
    pp.BackBufferCount = 1;
    IDirect3DDevice9* chain = nullptr;
    ASSERT_HR_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &chain),
        D3D_OK);
    ShowWindow(window, SW_HIDE);
    unsigned shownBefore = headless::presentedFrames();
    EXPECT_HR_EQ(chain->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    EXPECT_HR_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(uniformColour(d3d9::backBufferPixels(chain)), 0u) << "after the first Present";
    EXPECT_HR_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(uniformColour(d3d9::backBufferPixels(chain)), RED) << "after the second Present";
    EXPECT_EQ(headless::presentedFrames(), shownBefore + 2);
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_EQ(chain->Release(), 0u);
}

// The headless display is refreshed 60 times a second, and its clock moves
// only while a present waits for its turn: a present that waits for the
// retrace reaches it a refresh after the one before, one that does not at
// once.
TEST_F(DeviceTest, PresentWaitsForTheRetraceUnlessAskedToPresentImmediately)
{
    using std::chrono::nanoseconds;
    const nanoseconds REFRESH
        = std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(1.0 / 60));
    struct Case {
        UINT interval;
        nanoseconds apart;
    };
    const Case cases[] = {{D3DPRESENT_INTERVAL_DEFAULT, REFRESH},
        {D3DPRESENT_INTERVAL_ONE, REFRESH}, {D3DPRESENT_INTERVAL_IMMEDIATE, nanoseconds(0)}};
    // Each case on a display started afresh: its first frame is shown at
    // once, at 0.
    for (const Case& c : cases) {
        headless::reset();
        SCOPED_TRACE(c.interval);
        IDirect3DDevice9* paced = nullptr;
        ASSERT_HR_EQ(createDevice(direct3D, window, &paced,
                         [&](D3DPRESENT_PARAMETERS& p) { p.PresentationInterval = c.interval; }),
            D3D_OK);
        std::vector<nanoseconds> shownAt;
        headless::onPresent(
            [&](unsigned, const headless::Frame& f) { shownAt.push_back(f.shownAt); });
        for (int i = 0; i < 3; ++i)
            EXPECT_HR_EQ(paced->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        headless::onPresent(nullptr);
        ASSERT_EQ(shownAt.size(), 3u);
        EXPECT_EQ(shownAt[0].count(), 0) << "frame 1";
        for (size_t i = 1; i < shownAt.size(); ++i)
            EXPECT_EQ((shownAt[i] - shownAt[i - 1]).count(), c.apart.count()) << "frame " << i + 1;
        EXPECT_EQ(paced->Release(), 0u);
    }
}

// A draw takes each type's own vertices from the stream: `count` primitives
// that take exactly the 12 vertices bound pass the range check (and only a
// triangle list is drawn), one more primitive goes past the buffer's end.
TEST_F(DeviceTest, DrawPrimitiveCountsTheVerticesOfEachPrimitiveType)
{
    struct Case {
        D3DPRIMITIVETYPE type;
        UINT fitting;  // primitives in 12 vertices
        HRESULT drawn;
        d3d9::Reason reason;
    };
    const Case cases[] = {
        {D3DPT_POINTLIST, 12, E_NOTIMPL, d3d9::Reason::OnlyTriangleLists},
        {D3DPT_LINELIST, 6, E_NOTIMPL, d3d9::Reason::OnlyTriangleLists},
        {D3DPT_LINESTRIP, 11, E_NOTIMPL, d3d9::Reason::OnlyTriangleLists},
        {D3DPT_TRIANGLELIST, 4, D3D_OK, d3d9::Reason::None},
        {D3DPT_TRIANGLESTRIP, 10, E_NOTIMPL, d3d9::Reason::OnlyTriangleLists},
        {D3DPT_TRIANGLEFAN, 10, E_NOTIMPL, d3d9::Reason::OnlyTriangleLists},
    };
    buffer = makeBuffer(std::vector<Vertex>(12, Vertex{0, 0, 0.5f, WHITE}));
    ASSERT_NE(buffer, nullptr);
    ASSERT_HR_EQ(device->BeginScene(), D3D_OK);
    ASSERT_HR_EQ(device->SetFVF(VERTEX_FVF), D3D_OK);
    ASSERT_HR_EQ(device->SetStreamSource(0, buffer, 0, sizeof(Vertex)), D3D_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        d3d9::forgetRefusals();
        EXPECT_HR_EQ(device->DrawPrimitive(c.type, 0, c.fitting), c.drawn);
        EXPECT_STREQ(d3d9::reasonName(d3d9::lastRefusal()), d3d9::reasonName(c.reason));
        d3d9::forgetRefusals();
        EXPECT_HR_EQ(device->DrawPrimitive(c.type, 0, c.fitting + 1), D3DERR_INVALIDCALL);
        EXPECT_STREQ(d3d9::reasonName(d3d9::lastRefusal()),
            d3d9::reasonName(d3d9::Reason::PastEndOfVertexBuffer));
        // A run that starts further in has as many vertices fewer.
        d3d9::forgetRefusals();
        EXPECT_HR_EQ(device->DrawPrimitive(c.type, 1, c.fitting), D3DERR_INVALIDCALL);
        EXPECT_STREQ(d3d9::reasonName(d3d9::lastRefusal()),
            d3d9::reasonName(d3d9::Reason::PastEndOfVertexBuffer));
        // No primitives take no vertices, not even those a run shares.
        d3d9::forgetRefusals();
        EXPECT_HR_EQ(device->DrawPrimitive(c.type, 12, 0), D3D_OK);
        EXPECT_STREQ(d3d9::reasonName(d3d9::lastRefusal()), d3d9::reasonName(d3d9::Reason::None));
    }
    EXPECT_HR_EQ(device->EndScene(), D3D_OK);
}

TEST_F(DeviceTest, LightingWithNoLightsDrawsBlack)
{
    std::vector<Vertex> triangle = {{-0.5f, -0.5f, 0.5f, 0xFFFF0000},
        {0.0f, 0.5f, 0.5f, 0xFF00FF00}, {0.5f, -0.5f, 0.5f, 0xFF0000FF}};
    EXPECT_EQ(covered(draw(triangle, TRUE, D3DCULL_NONE)), 0);
    long unlit = covered(draw(triangle, FALSE, D3DCULL_NONE));
    EXPECT_GT(unlit, 10000);
    // On white, the lit triangle is there, and black: not merely left out.
    std::vector<uint32_t> onWhite = draw(triangle, TRUE, D3DCULL_NONE, WHITE);
    EXPECT_EQ(long(onWhite.size()) - covered(onWhite), unlit);
}

TEST_F(DeviceTest, DefaultCullingHidesCounterClockwiseTriangles)
{
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    // Clockwise on screen: left, top, right.
    std::vector<Vertex> clockwise
        = {{-0.5f, -0.5f, 0.5f, WHITE}, {0.0f, 0.5f, 0.5f, WHITE}, {0.5f, -0.5f, 0.5f, WHITE}};
    std::vector<Vertex> counter = {clockwise[0], clockwise[2], clockwise[1]};
    EXPECT_GT(covered(draw(clockwise, FALSE, D3DCULL_CCW)), 10000);
    EXPECT_EQ(covered(draw(counter, FALSE, D3DCULL_CCW)), 0);
    EXPECT_EQ(covered(draw(clockwise, FALSE, D3DCULL_CW)), 0);
    EXPECT_GT(covered(draw(counter, FALSE, D3DCULL_NONE)), 10000);
}

TEST_F(DeviceTest, FlatShadingTakesTheFirstVertexColour)
{
    std::vector<Vertex> triangle = {{-0.5f, -0.5f, 0.5f, 0xFF102030},
        {0.0f, 0.5f, 0.5f, 0xFF00FF00}, {0.5f, -0.5f, 0.5f, WHITE}};
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    std::vector<uint32_t> pixels = draw(triangle, FALSE, D3DCULL_NONE);
    long flat = 0;
    for (uint32_t p : pixels)
        flat += p == 0x102030;
    EXPECT_EQ(flat, covered(pixels));
    EXPECT_GT(flat, 10000);
}

// A flat triangle against its picture worked out by hand: every pixel whose
// centre is inside (on the left edge and the top edge too, on the right
// edge not) takes the first vertex's colour, whichever vertices the near
// plane cuts away, and nothing else is drawn. Positions are exact in float:
// screen x = (1 + x) * 400 and y = (1 - y) * 300 with every w 1.
struct FlatCase {
    const char* name;
    Vertex first, second, third;
    // The right edge's x on row y: covered are 200 <= x < rightEdge(y), for
    // rows 150 to 224.
    double (*rightEdge)(int y);
};

void PrintTo(const FlatCase& c, std::ostream* out)
{
    *out << c.name;
}

class FlatTriangles : public DeviceTest, public ::testing::WithParamInterface<FlatCase> { };

TEST_P(FlatTriangles, ShowTheFirstVertexColourOnExactlyTheirPixels)
{
    const FlatCase& c = GetParam();
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    std::vector<uint32_t> pixels = draw({c.first, c.second, c.third}, FALSE, D3DCULL_NONE);
    long wrong = 0, drawn = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            bool inside = y >= 150 && y < 225 && x >= 200 && x < c.rightEdge(y);
            uint32_t expected = inside ? (c.first.colour & 0xFFFFFF) : 0;
            uint32_t got = pixels[size_t(y) * 800 + size_t(x)];
            drawn += inside;
            if (got != expected && wrong++ < 5)
                ADD_FAILURE() << "at (" << x << ", " << y << ") expected 0x" << std::hex << expected
                              << ", got 0x" << got;
        }
    EXPECT_EQ(wrong, 0) << "pixels that differ from the picture";
    EXPECT_GT(drawn, 3000);
}

const D3DCOLOR FIRST = 0xFF102030;

INSTANTIATE_TEST_SUITE_P(Table, FlatTriangles,
    ::testing::Values(
        // (200, 150), (200, 225), (300, 225): the right edge runs 4/3 of a
        // pixel right per row.
        FlatCase{"unclipped", {-0.5f, 0.5f, 0.5f, FIRST}, {-0.5f, 0.25f, 0.5f, 0xFF00FF00},
            {-0.25f, 0.25f, 0.5f, WHITE}, [](int y) { return 200 + 4.0 * (y - 150) / 3; }},
        // The first vertex at (200, 75) behind the near plane (z = -1) and
        // the others at z = 1: the plane cuts both its edges half way, at
        // (200, 150) and (250, 150), and leaves a quadrilateral whose right
        // edge runs from (250, 150) to (300, 225).
        FlatCase{"first_vertex_behind_the_near_plane", {-0.5f, 0.75f, -1, FIRST},
            {-0.5f, 0.25f, 1, 0xFF00FF00}, {-0.25f, 0.25f, 1, WHITE},
            [](int y) { return 250 + 2.0 * (y - 150) / 3; }},
        FlatCase{"first_vertex_behind_the_near_plane_the_other_way_round",
            {-0.5f, 0.75f, -1, FIRST}, {-0.25f, 0.25f, 1, WHITE}, {-0.5f, 0.25f, 1, 0xFF00FF00},
            [](int y) { return 250 + 2.0 * (y - 150) / 3; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, PixelCentresAreAtIntegersAndSharedEdgesAreDrawnOnce)
{
    // A 10 x 10 square from (200, 100) to (210, 110) as two triangles whose
    // edges pass exactly through pixel centres.
    float l = clipX(200), r = clipX(210), t = clipY(100), b = clipY(110);
    Vertex tl{l, t, 0.5f, WHITE}, tr{r, t, 0.5f, WHITE}, bl{l, b, 0.5f, WHITE},
        br{r, b, 0.5f, WHITE};
    std::vector<uint32_t> upper = draw({tl, tr, bl}, FALSE, D3DCULL_NONE);
    std::vector<uint32_t> lower = draw({tr, br, bl}, FALSE, D3DCULL_NONE);
    std::vector<uint32_t> both = draw({tl, tr, bl, tr, br, bl}, FALSE, D3DCULL_NONE);
    long overlap = 0;
    for (size_t i = 0; i < upper.size(); ++i)
        overlap += upper[i] && lower[i];
    EXPECT_EQ(overlap, 0) << "a pixel on the shared diagonal was drawn twice";
    EXPECT_EQ(covered(both), 100);
    // Top and left edges are in, bottom and right out.
    EXPECT_TRUE(both[100 * 800 + 200]);
    EXPECT_TRUE(both[109 * 800 + 209]);
    EXPECT_FALSE(both[110 * 800 + 205]);
    EXPECT_FALSE(both[105 * 800 + 210]);
    EXPECT_FALSE(both[99 * 800 + 205]);
    EXPECT_FALSE(both[105 * 800 + 199]);
}

TEST_F(DeviceTest, ColourIsInterpolatedWithPerspective)
{
    // One edge runs from w = 1 (black) to w = 3 (white) across the screen;
    // halfway along it on screen the colour is a quarter of the way, not half.
    // The projection makes w = z (and z / w = 0.5), so each vertex is given
    // as its screen position times its w.
    D3DMATRIX wFromZ = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0}}};
    device->SetTransform(D3DTS_PROJECTION, &wFromZ);
    auto at = [](double x, double y, float w, D3DCOLOR c) {
        return Vertex{clipX(x) * w, clipY(y) * w, w, c};
    };
    std::vector<Vertex> triangle
        = {at(100, 500, 1, 0xFF000000), at(700, 500, 3, 0xFFFFFFFF), at(400, 100, 1, 0xFF000000)};
    std::vector<uint32_t> pixels = draw(triangle, FALSE, D3DCULL_NONE);
    uint32_t mid = pixels[499 * 800 + 400];
    // Along the bottom edge at screen parameter 1/2: (0.5 * 1/3) / (0.5 + 0.5 / 3) = 1/4.
    EXPECT_NEAR(int(mid & 0xFF), 64, 2) << std::hex << mid;
}

TEST_F(DeviceTest, TrianglesCrossingTheNearPlaneAreClippedNotDropped)
{
    // Clip-space vertices with w = 1; one lies in front of the near plane (z < 0).
    std::vector<Vertex> triangle
        = {{-0.5f, -0.5f, 0.5f, WHITE}, {0.0f, 0.5f, -0.5f, WHITE}, {0.5f, -0.5f, 0.5f, WHITE}};
    long drawn = covered(draw(triangle, FALSE, D3DCULL_NONE));
    // z = 0 at half way up, so the lower part of the triangle remains:
    // three quarters of the 200 x 300 pixel triangle's area.
    EXPECT_NEAR(double(drawn), 0.75 * 0.5 * 400 * 300, 400);

    // A triangle far larger than the screen covers all of it.
    std::vector<Vertex> huge
        = {{-100, -100, 0.5f, WHITE}, {0, 100, 0.5f, WHITE}, {100, -100, 0.5f, WHITE}};
    EXPECT_EQ(covered(draw(huge, FALSE, D3DCULL_NONE)), 800 * 600);
}

}  // namespace
