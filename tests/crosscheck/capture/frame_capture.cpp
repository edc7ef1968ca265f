// Runs the renderer on the real Direct3D 9 (under Wine) in a window whose
// client area is exactly the back buffer, and writes what it produced:
// chosen frames as raw 800 x 600 X8R8G8B8 pixels, and the D3DX matrices as
// hex bit patterns.
//   frame_capture <output folder>
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <stdio.h>

#include <algorithm>
#include <string>

#include "crosscheck_plan.h"
#include "renderer.h"
#include "renderer_state.h"

namespace {

// Writes one line: the name, the key, then the sixteen elements row by row. Bit patterns keep each
// value exact where decimals might round it; 1.0f appears as 3F800000.
void printMatrix(FILE* out, const char* name, uint32_t key, const D3DXMATRIX& m)
{
    fprintf(out, "%s %08X", name, (unsigned)key);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            fprintf(out, " %08X", (unsigned)crosscheck::bits(m.m[r][c]));
    fprintf(out, "\n");
}

bool writeMatrices(const std::string& folder)
{
    FILE* out = fopen((folder + "\\matrices.txt").c_str(), "w");
    if (!out)
        return false;
    for (float angle : crosscheck::rotationAngles()) {
        D3DXMATRIX m;
        D3DXMatrixRotationY(&m, angle);
        // The angle's own bits are the key, so the exact input can be recovered from the line. The
        // view and projection have no such input and use 0.
        printMatrix(out, "rotation", crosscheck::bits(angle), m);
    }
    // These camera and projection values repeat those in drawFrame, so a change there has to be
    // made here as well.
    D3DXVECTOR3 eye(0.0f, 0.0f, 10.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    printMatrix(out, "view", 0, view);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4.0f, 800.0f / 600.0f, 1.0f, 100.0f);
    printMatrix(out, "projection", 0, projection);
    // Buffered text may reach the disk only on closing, so a full disk can first show here.
    return fclose(out) == 0;
}

// Writes the back buffer as it stands, copied to system memory through the
// device.
bool writeBackBuffer(IDirect3DDevice9* device, const std::string& folder, unsigned frame)
{
    // Both start null because the chain below stops at its first failure, and the clean-up
    // releases only what was obtained.
    IDirect3DSurface9* backBuffer = NULL;
    IDirect3DSurface9* copy = NULL;
    bool written = false;
    // GetRenderTargetData needs a system-memory surface of the same size and format as its source,
    // so these values must match the back buffer made in setupRenderer.
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))
        && SUCCEEDED(device->CreateOffscreenPlainSurface(
            crosscheck::WIDTH, crosscheck::HEIGHT, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, NULL))
        && SUCCEEDED(device->GetRenderTargetData(backBuffer, copy))) {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(copy->LockRect(&locked, NULL, D3DLOCK_READONLY))) {
            char name[64];
            sprintf(name, "\\frame-%04u.raw", frame);
            FILE* out = fopen((folder + name).c_str(), "wb");
            if (out) {
                written = true;
                // The pitch may be wider than a row's 800 x 4 = 3200 bytes. Writing row by row
                // leaves the padding out, so a whole file is 1,920,000 bytes.
                for (int y = 0; y < crosscheck::HEIGHT; ++y)
                    written &= fwrite(static_cast<const char*>(locked.pBits) + y * locked.Pitch, 4,
                                   crosscheck::WIDTH, out)
                        == size_t(crosscheck::WIDTH);
                written &= fclose(out) == 0;
            }
            copy->UnlockRect();
        }
    }
    if (copy)
        copy->Release();
    if (backBuffer)
        backBuffer->Release();
    return written;
}

// A discard swap chain's back buffer holds nothing useful after Present, and
// drawFrame presents as its last step: so Present itself is intercepted, in
// the device's own method table, to copy the back buffer just before it.
typedef HRESULT(STDMETHODCALLTYPE* PresentMethod)(
    IDirect3DDevice9*, const RECT*, const RECT*, HWND, const RGNDATA*);
const int PRESENT_SLOT = 17;  // IUnknown's 3 methods, then 14 before Present
PresentMethod originalPresent = NULL;
// Present's signature has no room for these, so main sets them before drawFrame and
// capturingPresent reads them.
std::string captureFolder;
unsigned currentFrame = 0;
bool captureCurrent = false;
int captureFailures = 0;

// Takes Present's place in the method table. A failed capture is counted but the frame is still
// presented, so the run goes on to the remaining frames.
HRESULT STDMETHODCALLTYPE capturingPresent(IDirect3DDevice9* device, const RECT* source,
    const RECT* dest, HWND window, const RGNDATA* dirty)
{
    if (captureCurrent && !writeBackBuffer(device, captureFolder, currentFrame)) {
        fprintf(stderr, "cannot capture frame %u\n", currentFrame);
        ++captureFailures;
    }
    return originalPresent(device, source, dest, window, dirty);
}

bool interceptPresent(IDirect3DDevice9* device)
{
    // A COM object begins with a pointer to its method table.
    void** methods = *reinterpret_cast<void***>(device);
    DWORD protection;
    // The table may lie in read-only memory, so the slot is made writable for the swap and then
    // gets its old protection back.
    if (!VirtualProtect(&methods[PRESENT_SLOT], sizeof(void*), PAGE_READWRITE, &protection))
        return false;
    // Saved before the slot is overwritten, because capturingPresent forwards to it; read
    // afterwards, it would call itself without end.
    originalPresent = reinterpret_cast<PresentMethod>(methods[PRESENT_SLOT]);
    methods[PRESENT_SLOT] = reinterpret_cast<void*>(capturingPresent);
    VirtualProtect(&methods[PRESENT_SLOT], sizeof(void*), protection, &protection);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string folder = argv[1];
    if (!writeMatrices(folder)) {
        fprintf(stderr, "cannot write the matrices\n");
        return 1;
    }

    WNDCLASSEXA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "CrossCheck";
    RegisterClassExA(&wc);
    RECT outer = {0, 0, crosscheck::WIDTH, crosscheck::HEIGHT};
    // Grows the client rectangle by the frame and caption. Left and top become negative, hence the
    // subtractions that give the window's size.
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, "CrossCheck", "cross-check", WS_OVERLAPPEDWINDOW, 0, 0,
        outer.right - outer.left, outer.bottom - outer.top, NULL, NULL, wc.hInstance, NULL);
    ShowWindow(window, SW_SHOWNORMAL);
    RECT client;
    GetClientRect(window, &client);
    if (client.right != crosscheck::WIDTH || client.bottom != crosscheck::HEIGHT) {
        fprintf(stderr, "client area is %ldx%ld\n", client.right, client.bottom);
        return 1;
    }

    setupRenderer(window);
    if (!rendererState.pDevice) {
        fprintf(stderr, "no device\n");
        return 1;
    }
    // Has to come after the device exists and before the first drawFrame, or early frames would be
    // presented without being captured.
    if (!interceptPresent(rendererState.pDevice)) {
        fprintf(stderr, "cannot intercept Present\n");
        return 1;
    }
    captureFolder = folder;
    std::vector<unsigned> wanted = crosscheck::capturedFrames();
    // Frames that are not wanted are drawn too, since each drawFrame turns the triangle by 0.05
    // radians: frame 3 shows it at about 0.15.
    for (currentFrame = 1; currentFrame <= crosscheck::lastFrame(); ++currentFrame) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Decided before drawFrame, because Present runs inside that call.
        captureCurrent = std::find(wanted.begin(), wanted.end(), currentFrame) != wanted.end();
        drawFrame();
    }
    shutdownRenderer();
    DestroyWindow(window);
    return captureFailures ? 1 : 0;
}
