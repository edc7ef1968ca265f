// Device and triangle buffer set-up and teardown.
#include <windows.h>

#include <d3d9.h>

#include "lighting_and_culling.h"
#include "renderer.h"
#include "renderer_state.h"
#include "setup_failure.h"
#include "triangle_vertex.h"

// Each step as the debug line names it and as the person is told of it.
static const SetupStep CREATE_DIRECT3D
    = {"Direct3DCreate9", "it could not create the Direct3D 9 object",
        "Direct3D 9 is missing here, or the graphics driver offers no 3D acceleration."};
static const SetupStep CREATE_DEVICE
    = {"CreateDevice", "it could not create a Direct3D 9 device for its window",
        "The graphics driver offers no Direct3D 9 device here."};
static const SetupStep CREATE_VERTEX_BUFFER
    = {"CreateVertexBuffer", "it could not create the vertex buffer that holds its triangle",
        "The graphics driver refused even a buffer of three vertices."};
static const SetupStep LOCK_VERTEX_BUFFER = {"Lock of the vertex buffer",
    "it could not lock its vertex buffer to write the triangle into it",
    "The graphics driver refused to open the buffer's memory."};
static const SetupStep UNLOCK_VERTEX_BUFFER = {"Unlock of the vertex buffer",
    "it could not unlock its vertex buffer after writing the triangle",
    "The graphics driver refused to take the buffer back."};

// Creates the vertex buffer and fills it through a lock. The device and the stored present
// parameters must be set already, since the window that owns any message box is read from the
// latter. On failure the buffer stays in rendererState for shutdownRenderer to release.
static bool loadTriangle()
{
    HWND window = rendererState.presentParameters.hDeviceWindow;
    TriangleVertex vertices[] = {
        {3.0f, -3.0f, 0.0f, D3DCOLOR_XRGB(0, 0, 255)},
        {0.0f, 3.0f, 0.0f, D3DCOLOR_XRGB(0, 255, 0)},
        {-3.0f, -3.0f, 0.0f, D3DCOLOR_XRGB(255, 0, 0)},
    };

    // A managed buffer survives Reset, so a lost device can be restored without loading the
    // triangle again. One in the default pool would make Reset fail until it was released.
    HRESULT hr = rendererState.pDevice->CreateVertexBuffer(
        sizeof(vertices), 0, TRIANGLE_FVF, D3DPOOL_MANAGED, &rendererState.pTriangleBuffer, NULL);
    if (FAILED(hr) || !rendererState.pTriangleBuffer)
        return setupFailed(window, CREATE_VERTEX_BUFFER, hr);

    VOID* pVoid = NULL;
    // Offset 0 and size 0 lock the whole buffer: three vertices of 16 bytes, the 48 bytes copied
    // below.
    hr = rendererState.pTriangleBuffer->Lock(0, 0, &pVoid, 0);
    if (FAILED(hr) || !pVoid)
        return setupFailed(window, LOCK_VERTEX_BUFFER, hr);
    CopyMemory(pVoid, vertices, sizeof(vertices));
    hr = rendererState.pTriangleBuffer->Unlock();
    if (FAILED(hr))
        return setupFailed(window, UNLOCK_VERTEX_BUFFER, hr);
    return true;
}

bool setupRenderer(HWND window)
{
    rendererState.pDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!rendererState.pDirect3D)
        return setupFailed(window, CREATE_DIRECT3D);

    D3DPRESENT_PARAMETERS d3dpp;
    // Fields not set below stay zero. So no depth buffer is made, which is why drawFrame clears
    // only the colour target, and a back buffer count of 0 is taken as 1.
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.BackBufferWidth = 800;
    d3dpp.BackBufferHeight = 600;
    d3dpp.BackBufferFormat = D3DFMT_X8R8G8B8;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.hDeviceWindow = window;
    d3dpp.Windowed = TRUE;
    // Stored before CreateDevice, which may write to d3dpp, so that a later Reset starts from the
    // values asked for here. loadTriangle also needs the window from this copy.
    rendererState.presentParameters = d3dpp;

    HRESULT hr = rendererState.pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp, &rendererState.pDevice);
    if (FAILED(hr) || !rendererState.pDevice)
        return setupFailed(window, CREATE_DEVICE, hr);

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

// Releases in the reverse order of creation. It works after a set-up that stopped halfway, and a
// second call finds only null pointers and releases nothing.
void shutdownRenderer()
{
    releaseAndForget(rendererState.pTriangleBuffer);
    releaseAndForget(rendererState.pDevice);
    releaseAndForget(rendererState.pDirect3D);
}
