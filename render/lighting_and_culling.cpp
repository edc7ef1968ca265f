#include "lighting_and_culling.h"

#include <d3d9.h>

#include "renderer_state.h"

void turnOffLightingAndCulling()
{
    // Unlit, so each vertex's colour reaches the screen; no culling, so the
    // triangle stays visible while its back faces the camera.
    rendererState.pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    rendererState.pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}
