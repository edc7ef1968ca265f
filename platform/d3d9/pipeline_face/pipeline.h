// The fixed-function pipeline for triangle lists of position-and-colour
// vertices: transform, clip, divide, viewport, rasterise.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "surface.h"

namespace d3d9 {

struct DrawState {
    D3DMATRIX world, view, projection;
    bool lighting;
    DWORD cullMode;
    DWORD shadeMode;
    Viewport viewport;
};

// Draws `triangles` triangles from vertices `stride` bytes apart, each a
// float x, y, z followed by a D3DCOLOR.
void drawTriangleList(
    Surface& target, const DrawState& state, const uint8_t* vertices, UINT stride, UINT triangles);

}  // namespace d3d9
