// The renderer's file-scope state, shared by set-up, teardown and frame
// drawing. Everything starts null or zero with the process.
#pragma once

#include <d3d9.h>

struct RendererState {
    IDirect3D9* pDirect3D;
    IDirect3DDevice9* pDevice;
    IDirect3DVertexBuffer9* pTriangleBuffer;
    float angleY;  // rotation about y, radians
    // What the device was created with, for Reset after a lost device.
    D3DPRESENT_PARAMETERS presentParameters;
    bool deviceLost;  // set once Present has said so, until the device is back
};

extern RendererState rendererState;
