// The fixed-function pipeline for triangle lists of position-and-colour
// vertices: transform, clip, divide, viewport, rasterise.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "draw_state.h"
#include "surface.h"

namespace d3d9 {

// Draws `triangles` triangles from vertices laid out as `layout` says.
void drawTriangleList(Surface& target, const DrawState& state, const uint8_t* vertices,
    const VertexLayout& layout, UINT triangles);

}  // namespace d3d9
