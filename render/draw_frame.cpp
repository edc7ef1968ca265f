// One frame: clear, the triangle turned a step further, present.
#include <d3d9.h>
#include <d3dx9.h>

#include "lighting_and_culling.h"
#include "renderer.h"
#include "renderer_state.h"
#include "triangle_vertex.h"

static const float ANGLE_STEP = 0.05f;
// A float sum that is never reduced loses its step past 2^16 radians and
// stops turning past 2^20; wrapping keeps the step exact forever.
static const float FULL_TURN = 2.0f * D3DX_PI;

static void advanceAngle()
{
    rendererState.angleY += ANGLE_STEP;
    if (rendererState.angleY >= FULL_TURN)
        rendererState.angleY -= FULL_TURN;
}

// After Present has reported the device lost: whether it is back, reset if
// it is ready to be. Until then frames draw nothing.
static bool deviceRestored(IDirect3DDevice9* pDevice)
{
    HRESULT hr = pDevice->TestCooperativeLevel();
    if (hr == D3DERR_DEVICENOTRESET) {
        // Reset may rewrite what it is given; the original stays as it was.
        D3DPRESENT_PARAMETERS d3dpp = rendererState.presentParameters;
        hr = pDevice->Reset(&d3dpp);
        if (SUCCEEDED(hr))
            turnOffLightingAndCulling();
    }
    if (FAILED(hr))
        return false;
    rendererState.deviceLost = false;
    return true;
}

void drawFrame()
{
    IDirect3DDevice9* pDevice = rendererState.pDevice;
    if (!pDevice || (rendererState.deviceLost && !deviceRestored(pDevice))) {
        advanceAngle();  // a lost frame still turns the triangle
        return;
    }

    pDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    pDevice->BeginScene();
    pDevice->SetFVF(TRIANGLE_FVF);

    advanceAngle();
    D3DXMATRIX matRotateY;
    D3DXMatrixRotationY(&matRotateY, rendererState.angleY);
    pDevice->SetTransform(D3DTS_WORLD, &matRotateY);

    D3DXVECTOR3 eye(0.0f, 0.0f, 10.0f);
    D3DXVECTOR3 lookAt(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView;
    D3DXMatrixLookAtLH(&matView, &eye, &lookAt, &up);
    pDevice->SetTransform(D3DTS_VIEW, &matView);

    D3DXMATRIX matProjection;
    D3DXMatrixPerspectiveFovLH(&matProjection, D3DX_PI / 4.0f, 800.0f / 600.0f, 1.0f, 100.0f);
    pDevice->SetTransform(D3DTS_PROJECTION, &matProjection);

    pDevice->SetStreamSource(0, rendererState.pTriangleBuffer, 0, sizeof(TriangleVertex));
    pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    pDevice->EndScene();
    if (pDevice->Present(NULL, NULL, NULL, NULL) == D3DERR_DEVICELOST)
        rendererState.deviceLost = true;
}
