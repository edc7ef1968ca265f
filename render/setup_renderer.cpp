// Device and triangle buffer set-up and teardown.
#include <windows.h>

#include <d3d9.h>

#include "lighting_and_culling.h"
#include "renderer.h"
#include "renderer_state.h"
#include "triangle_vertex.h"

static bool fail(const char* what, HRESULT hr)
{
    char text[96];
    wsprintfA(text, "Quorvell: %s failed (0x%08X)\n", what, (UINT)hr);
    OutputDebugStringA(text);
    return false;
}

static bool loadTriangle()
{
    TriangleVertex vertices[] = {
        {3.0f, -3.0f, 0.0f, D3DCOLOR_XRGB(0, 0, 255)},
        {0.0f, 3.0f, 0.0f, D3DCOLOR_XRGB(0, 255, 0)},
        {-3.0f, -3.0f, 0.0f, D3DCOLOR_XRGB(255, 0, 0)},
    };

    HRESULT hr = rendererState.pDevice->CreateVertexBuffer(
        sizeof(vertices), 0, TRIANGLE_FVF, D3DPOOL_MANAGED, &rendererState.pTriangleBuffer, NULL);
    if (FAILED(hr) || !rendererState.pTriangleBuffer)
        return fail("CreateVertexBuffer", hr);

    VOID* pVoid = NULL;
    hr = rendererState.pTriangleBuffer->Lock(0, 0, &pVoid, 0);
    if (FAILED(hr) || !pVoid)
        return fail("Lock of the vertex buffer", hr);
    CopyMemory(pVoid, vertices, sizeof(vertices));
    hr = rendererState.pTriangleBuffer->Unlock();
    if (FAILED(hr))
        return fail("Unlock of the vertex buffer", hr);
    return true;
}

bool setupRenderer(HWND window)
{
    rendererState.pDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!rendererState.pDirect3D) {
        OutputDebugStringA("Quorvell: Direct3DCreate9 failed\n");
        return false;
    }

    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.BackBufferWidth = 800;
    d3dpp.BackBufferHeight = 600;
    d3dpp.BackBufferFormat = D3DFMT_X8R8G8B8;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.hDeviceWindow = window;
    d3dpp.Windowed = TRUE;
    rendererState.presentParameters = d3dpp;

    HRESULT hr = rendererState.pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp, &rendererState.pDevice);
    if (FAILED(hr) || !rendererState.pDevice)
        return fail("CreateDevice", hr);

    if (!loadTriangle())
        return false;
    turnOffLightingAndCulling();
    return true;
}

// Releases and nulls in one step, so nothing is released twice and only
// objects that exist are released.
template <typename T> static void releaseAndForget(T*& pObject)
{
    if (pObject) {
        pObject->Release();
        pObject = NULL;
    }
}

void shutdownRenderer()
{
    releaseAndForget(rendererState.pTriangleBuffer);
    releaseAndForget(rendererState.pDevice);
    releaseAndForget(rendererState.pDirect3D);
}
