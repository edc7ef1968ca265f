// The renderer's file-scope state, shared by set-up, teardown and frame
// drawing. Everything starts null or zero with the process.
#pragma once

#include <d3d9.h>

struct RendererState {
    IDirect3D9* pDirect3D;
    IDirect3DDevice9* pDevice;
    IDirect3DVertexBuffer9* pTriangleBuffer;
    float angleY;  // rotation about y, radians
};

extern RendererState rendererState;
