// The fixed-function pipeline for primitives drawn as triangles, of
// position-and-colour vertices: transform, clip, divide, viewport,
// rasterise.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "draw_state.h"
#include "primitive.h"
#include "surface.h"

namespace d3d9 {

// Draws `primitives` (of a type that is drawn) from vertices laid out as
// `layout` says.
void drawPrimitives(Surface& target, const DrawState& state, const uint8_t* vertices,
    const VertexLayout& layout, const Primitives& primitives);

}  // namespace d3d9
