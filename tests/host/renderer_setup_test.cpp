// Start-up and teardown as the window system and the device see them.
#include <gtest/gtest.h>
#include <windows.h>

#include <d3d9.h>

#include "d3d9_control.h"
#include "host_fixture.h"
#include "hresult_assertions.h"
#include "renderer.h"
#include "renderer_state.h"
#include "test_window.h"

namespace {

using Lines = std::vector<std::string>;

// Adds nothing to HostTest. It groups the tests that run the whole program and read its trace,
// apart from those on RendererOnWindow, which call the renderer's functions themselves.
class SetUpAndTeardown : public HostTest { };

// The 48 bytes of the three vertices, little-endian: x, y, z, colour.
const char* const TRIANGLE_BYTES = "00004040"
                                   "000040C0"
                                   "00000000"
                                   "FF0000FF"  // (3, -3, 0) blue
                                   "00000000"
                                   "00004040"
                                   "00000000"
                                   "00FF00FF"  // (0, 3, 0) green
                                   "000040C0"
                                   "000040C0"
                                   "00000000"
                                   "0000FFFF";  // (-3, -3, 0) red

// Runs the whole program and compares the first calls of its trace as text, so a call dropped,
// moved or given another argument fails here.
TEST_F(SetUpAndTeardown, RegistersCreatesShowsAndSetsUpInOrder)
{
    headless::closeAfterFrame(0);
    ProgramRun run = runProgram();
    EXPECT_EQ(run.exitCode, 0);

    // cbSize is worked out because WNDCLASSEXA holds pointers and its size follows the build. The
    // 48 bytes are three vertices of 16: three floats and a colour. The last two lines turn off
    // lighting (137) and culling (22, where 1 is D3DCULL_NONE).
    Lines expected = {
        "LoadCursorA(null, 32512) -> arrow",
        "RegisterClassExA({cbSize=" + std::to_string(sizeof(WNDCLASSEXA))
            + ", style=0x3, lpfnWndProc=ptr, cbClsExtra=0, cbWndExtra=0, hInstance=ptr, "
              "hIcon=null, hCursor=ptr, hbrBackground=null, lpszMenuName=null, "
              "lpszClassName=\"WindowClass\", hIconSm=null}) -> 49153",
        "CreateWindowExA(0x0, \"WindowClass\", \"D3D9 Quorvell\", 0xCF0000, 0, 0, 800, 600, "
        "null, null, ptr, null) -> hwnd#1",
        "ShowWindow(hwnd#1, 10)",
        "Direct3DCreate9(32) -> IDirect3D9#1",
        "IDirect3D9#1.CreateDevice(0, 1, hwnd#1, 0x20, {BackBufferWidth=800, "
        "BackBufferHeight=600, BackBufferFormat=22, BackBufferCount=0, MultiSampleType=0, "
        "MultiSampleQuality=0, SwapEffect=1, hDeviceWindow=hwnd#1, Windowed=1, "
        "EnableAutoDepthStencil=0, AutoDepthStencilFormat=0, Flags=0, "
        "FullScreen_RefreshRateInHz=0, PresentationInterval=0}, ptr)"
            + returning(D3D_OK) + " IDirect3DDevice9#1",
        "IDirect3DDevice9#1.CreateVertexBuffer(48, 0x0, 0x42, 1, ptr, null)" + returning(D3D_OK)
            + " IDirect3DVertexBuffer9#1",
        "IDirect3DVertexBuffer9#1.Lock(0, 0, ptr, 0)" + returning(D3D_OK),
        "IDirect3DVertexBuffer9#1.Unlock()" + returning(D3D_OK) + " bytes=" + TRIANGLE_BYTES,
        "IDirect3DDevice9#1.SetRenderState(137, 0)" + returning(D3D_OK),
        "IDirect3DDevice9#1.SetRenderState(22, 1)" + returning(D3D_OK),
    };
    Lines start = linesStartingWith(run.trace,
        {"LoadCursorA", "RegisterClassExA", "CreateWindowExA", "ShowWindow", "Direct3DCreate9",
            "IDirect"});
    // Later calls, such as the releases, are cut off. The minimum matters when the trace is too
    // short: resizing up to the 11 expected lines would pad it with empty strings.
    start.resize(std::min(start.size(), expected.size()));
    EXPECT_EQ(start, expected);

    // The procedure sees the window's creation before CreateWindowExA returns.
    Lines creation = linesStartingWith(
        run.trace, {"DefWindowProcA(hwnd#1, 0x81", "DefWindowProcA(hwnd#1, 0x1,"});
    // One line each for WM_NCCREATE (0x81) and WM_CREATE (0x1). The comma after 0x1 keeps out
    // longer numbers such as 0x10, WM_CLOSE.
    EXPECT_EQ(creation.size(), 2u);
}

// In Direct3D 9 a buffer holds a reference to its device, and a device one to its IDirect3D9, so
// the order of release decides whether each count reaches 0.
TEST_F(SetUpAndTeardown, TeardownReleasesBufferDeviceAndDirect3DToZero)
{
    headless::closeAfterFrame(0);
    ProgramRun run = runProgram();
    // No frame has bound the buffer, so each release is the last.
    EXPECT_EQ(linesStartingWith(run.trace,
                  {"IDirect3DVertexBuffer9#1.Release", "IDirect3DDevice9#1.Release",
                      "IDirect3D9#1.Release"}),
        (Lines{"IDirect3DVertexBuffer9#1.Release() -> 0", "IDirect3DDevice9#1.Release() -> 0",
            "IDirect3D9#1.Release() -> 0"}));
    // Teardown must clear the pointers as well as release them, or the state would go on naming
    // dead objects.
    EXPECT_EQ(rendererState.pDirect3D, nullptr);
    EXPECT_EQ(rendererState.pDevice, nullptr);
    EXPECT_EQ(rendererState.pTriangleBuffer, nullptr);
}

// Set-up on a window of the test's own, to look at the device it leaves.
class RendererOnWindow : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The program's own outer size, so the client area is smaller.
        window = createTestWindow("TestWindow", 800, 600);
        // A failed assertion here skips the test's body, but GoogleTest still calls TearDown, so
        // shutdownRenderer() then runs on whatever set-up had reached.
        ASSERT_NE(window, nullptr);
        setupRenderer(window);
        ASSERT_NE(rendererState.pDevice, nullptr);
    }
    void TearDown() override
    {
        shutdownRenderer();
        HostTest::TearDown();
    }
    HWND window = nullptr;
};

TEST_F(RendererOnWindow, LeavesLightingAndCullingOffAndTheBackBufferFullSize)
{
    // 99 is none of the expected values, so a GetRenderState that wrote nothing would fail the
    // comparisons below.
    DWORD lighting = 99, cull = 99, shade = 99;
    rendererState.pDevice->GetRenderState(D3DRS_LIGHTING, &lighting);
    rendererState.pDevice->GetRenderState(D3DRS_CULLMODE, &cull);
    rendererState.pDevice->GetRenderState(D3DRS_SHADEMODE, &shade);
    EXPECT_EQ(lighting, DWORD(FALSE));
    EXPECT_EQ(cull, DWORD(D3DCULL_NONE));
    EXPECT_EQ(shade, DWORD(D3DSHADE_GOURAUD));  // never set: the default

    // The client area is smaller than 800 x 600; the back buffer is not, and
    // Present stretches it into the client area.
    RECT client;
    GetClientRect(window, &client);
    EXPECT_LT(client.right, 800);
    EXPECT_LT(client.bottom, 600);
    EXPECT_EQ(d3d9::backBufferPixels(rendererState.pDevice).size(), 800u * 600u);
    drawFrame();
    const headless::Frame& shown = headless::lastFrame();
    // A client rectangle starts at (0, 0), so its right and bottom are the width and height the
    // shown frame must have.
    EXPECT_EQ(shown.width, client.right);
    EXPECT_EQ(shown.height, client.bottom);
}

TEST_F(RendererOnWindow, BufferHoldsTheThreeVerticesInOrder)
{
    void* bytes = nullptr;
    // Offset and size 0 lock the whole buffer. The assertion ends the test before a null pointer
    // could be read.
    ASSERT_HR_EQ(rendererState.pTriangleBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    const float* v = static_cast<const float*>(bytes);
    // The same bytes seen as integers. Each vertex is four 4-byte values, so vertex 2 has its
    // position at v[8] to v[10] and its colour at c[11].
    const DWORD* c = static_cast<const DWORD*>(bytes);
    const float positions[3][3] = {{3, -3, 0}, {0, 3, 0}, {-3, -3, 0}};
    const DWORD colours[3] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[4 * i + 0], positions[i][0]);
        EXPECT_EQ(v[4 * i + 1], positions[i][1]);
        EXPECT_EQ(v[4 * i + 2], positions[i][2]);
        EXPECT_EQ(c[4 * i + 3], colours[i]);
    }
    rendererState.pTriangleBuffer->Unlock();
}

}  // namespace
