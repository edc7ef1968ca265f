// Device and triangle buffer set-up and teardown.
#include <string.h>

#include <d3d9.h>

#include "renderer.h"
#include "renderer_state.h"
#include "triangle_vertex.h"

static void loadTriangle()
{
    TriangleVertex vertices[] = {
        {3.0f, -3.0f, 0.0f, D3DCOLOR_XRGB(0, 0, 255)},
        {0.0f, 3.0f, 0.0f, D3DCOLOR_XRGB(0, 255, 0)},
        {-3.0f, -3.0f, 0.0f, D3DCOLOR_XRGB(255, 0, 0)},
    };

    rendererState.pDevice->CreateVertexBuffer(
        sizeof(vertices), 0, TRIANGLE_FVF, D3DPOOL_MANAGED, &rendererState.pTriangleBuffer, NULL);
    if (!rendererState.pTriangleBuffer)
        return;

    VOID* pVoid = NULL;
    rendererState.pTriangleBuffer->Lock(0, 0, &pVoid, 0);
    if (!pVoid)
        return;
    memcpy(pVoid, vertices, sizeof(vertices));
    rendererState.pTriangleBuffer->Unlock();
}

void setupRenderer(HWND window)
{
    rendererState.pDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!rendererState.pDirect3D)
        return;

    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.BackBufferWidth = 800;
    d3dpp.BackBufferHeight = 600;
    d3dpp.BackBufferFormat = D3DFMT_X8R8G8B8;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.hDeviceWindow = window;
    d3dpp.Windowed = TRUE;

    rendererState.pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp, &rendererState.pDevice);
    if (!rendererState.pDevice)
        return;

    loadTriangle();

    rendererState.pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    rendererState.pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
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
