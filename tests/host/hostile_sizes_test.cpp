// Sizes that reach the stand-in from its backend rather than from a caller,
// frames without the memory to show them, and a trace of a buffer far
// larger than what was locked: what hostile input found there, kept as rows.
#include <gtest/gtest.h>
#include <windows.h>

#include <d3d9.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "call_trace.h"
#include "d3d9_control.h"
#include "device_kit.h"
#include "failing_allocator.h"
#include "headless_control.h"
#include "host_fixture.h"
#include "hresult_assertions.h"
#include "test_window.h"
#include "windowed_parameters.h"

namespace {

// The backend reports a client area of `width` x `height`, which the next
// drain turns into WM_SIZE; the size that message carries.
LPARAM reportResize(int width, int height)
{
    headless::resizeBeforeFrame(1, width, height);
    LPARAM carried = -1;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_SIZE)
            carried = msg.lParam;
    return carried;
}

struct ReportedSize {
    int width, height;  // as the backend reports it
    int clientWidth, clientHeight;  // what the window system keeps
};

class BackendSizes : public HostTest, public ::testing::WithParamInterface<ReportedSize> { };

// Kept within 0..8192 where they enter the window system, as CreateWindowExA
// keeps a caller's: nothing is worked out from a size beyond that (the asan
// preset's sanitizer sees any overflow), and a frame is never larger than the
// largest back buffer.
TEST_P(BackendSizes, AreKeptWithinTheWindowSystemsLimitsAndPresentWithinThem)
{
    const ReportedSize& r = GetParam();
    HWND window = createTestWindow("BackendSizes", 800, 600);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(reportResize(r.width, r.height), MAKELPARAM(r.clientWidth, r.clientHeight));
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, r.clientWidth);
    EXPECT_EQ(client.bottom, r.clientHeight);

    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    IDirect3DDevice9* device = nullptr;
    ASSERT_HR_EQ(createDevice(direct3D, window, &device), D3D_OK);
    EXPECT_HR_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    EXPECT_HR_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const headless::Frame& shown = headless::lastFrame();
    if (r.clientWidth > 0 && r.clientHeight > 0) {
        EXPECT_EQ(shown.width, r.clientWidth);
        EXPECT_EQ(shown.height, r.clientHeight);
        EXPECT_EQ(shown.pixels.size(), size_t(r.clientWidth) * size_t(r.clientHeight));
        EXPECT_EQ(shown.pixels.back(), 0x336699u);
    }
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Reported, BackendSizes,
    ::testing::Values(ReportedSize{INT_MAX, INT_MAX, 8192, 8192},
        ReportedSize{16384, 16384, 8192, 8192}, ReportedSize{INT_MAX - 8, 1, 8192, 1},
        ReportedSize{INT_MIN, -1, 0, 0}, ReportedSize{8193, 8192, 8192, 8192},
        ReportedSize{333, 777, 333, 777}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// An 8192 x 8192 copy chain, 256 MiB, in the largest window, with memory for
// the back buffer but not for what shows it: Present says so, shows
// nothing, and leaves the back buffer as it was.
// Compared a chunk at a time with the C library's memcmp: 64 Mi pixels
// checked pixel by pixel after each failed allocation take most of a
// minute under the sanitizers.
bool everyPixelIs(const std::vector<uint32_t>& pixels, uint32_t colour)
{
    const std::vector<uint32_t> chunk(4096, colour);
    for (size_t at = 0; at < pixels.size(); at += chunk.size()) {
        size_t count = std::min(chunk.size(), pixels.size() - at);
        if (std::memcmp(pixels.data() + at, chunk.data(), count * sizeof(uint32_t)) != 0)
            return false;
    }
    return true;
}

TEST_F(HostTest, APresentWithNoMemoryForItsFrameSaysSoAndShowsNothing)
{
    HWND window = createTestWindow("NoMemoryForTheFrame", 8192 + 8, 8192 + 27);
    ASSERT_NE(window, nullptr);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    IDirect3DDevice9* device = nullptr;
    ASSERT_HR_EQ(createDevice(direct3D, window, &device,
                     [](D3DPRESENT_PARAMETERS& p) {
                         p.BackBufferWidth = p.BackBufferHeight = 8192;
                         p.SwapEffect = D3DSWAPEFFECT_COPY;
                     }),
        D3D_OK);
    EXPECT_HR_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    const std::vector<uint32_t>& back = d3d9::backBufferPixels(device);
    unsigned presented = headless::presentedFrames();

    // Each allocation the Present makes (the stretch's tables, the frame)
    // failed in turn, until it has all it needs.
    unsigned failures = 0;
    for (unsigned n = 1;; ++n) {
        allocation::failNth(n);
        HRESULT hr = device->Present(nullptr, nullptr, nullptr, nullptr);
        bool failed = allocation::failed();
        allocation::stop();
        if (!failed) {
            EXPECT_HR_EQ(hr, D3D_OK);
            break;
        }
        ++failures;
        SCOPED_TRACE("allocation " + std::to_string(n));
        EXPECT_HR_EQ(hr, E_OUTOFMEMORY);
        EXPECT_EQ(headless::presentedFrames(), presented);
        EXPECT_TRUE(headless::lastFrame().pixels.empty()) << "a frame was shown";
        EXPECT_TRUE(everyPixelIs(back, 0x336699u)) << "the back buffer changed";
        if (HasFailure())
            break;
    }
    EXPECT_GT(failures, 0u) << "Present made no allocation to fail";
    EXPECT_EQ(headless::presentedFrames(), presented + 1);
    EXPECT_EQ(headless::lastFrame().pixels.size(), size_t(8184) * 8165);
    EXPECT_EQ(headless::lastFrame().pixels.back(), 0x336699u);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

// The trace records what a lock handed out, not the whole buffer: an
// Unlock of 16 bytes of a 64 MiB buffer costs what 16 bytes cost.
TEST_F(HostTest, TheTraceOfAnUnlockHoldsTheBytesItsLockCovered)
{
    HWND window = createTestWindow("TracedUnlock");
    ASSERT_NE(window, nullptr);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    IDirect3DDevice9* device = nullptr;
    ASSERT_HR_EQ(createDevice(direct3D, window, &device), D3D_OK);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_HR_EQ(device->CreateVertexBuffer(
                     64u << 20, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &buffer, nullptr),
        D3D_OK);

    struct Range {
        UINT offset, size;
        std::string bytes;  // as the Unlock's line shows them
    };
    const Range ranges[]
        = {{0, 16, "000102030405060708090A0B0C0D0E0F"}, {0, 16, "000102030405060708090A0B0C0D0E0F"},
            {(64u << 20) - 4, 0, "00010203"}, {40, 3, "000102"}};
    trace::start();
    for (const Range& r : ranges) {
        void* bytes = nullptr;
        ASSERT_HR_EQ(buffer->Lock(r.offset, r.size, &bytes, 0), D3D_OK);
        for (size_t i = 0; i < r.bytes.size() / 2; ++i)
            static_cast<uint8_t*>(bytes)[i] = uint8_t(i);
        EXPECT_HR_EQ(buffer->Unlock(), D3D_OK);
    }
    EXPECT_HR_EQ(buffer->Unlock(), D3D_OK);  // with nothing locked
    std::vector<std::string> unlocks
        = linesStartingWith(trace::stop(), {"IDirect3DVertexBuffer9#1.Unlock"});
    ASSERT_EQ(unlocks.size(), std::size(ranges) + 1);
    for (size_t i = 0; i < std::size(ranges); ++i)
        EXPECT_EQ(unlocks[i], "IDirect3DVertexBuffer9#1.Unlock() -> 0x0 bytes=" + ranges[i].bytes);
    EXPECT_EQ(unlocks.back(), "IDirect3DVertexBuffer9#1.Unlock() -> 0x0");

    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

}  // namespace
