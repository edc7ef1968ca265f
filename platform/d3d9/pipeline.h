// The fixed-function pipeline for triangle lists of position-and-colour
// vertices: transform, clip, divide, viewport, rasterise.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9 {

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // X8R8G8B8 with the X byte 0, row by row from the top
    // A clear of the whole surface not written yet: the triangle drawn next
    // writes it row by row with its own pixels, in one pass over the surface.
    bool clearPending = false;
    uint32_t clearColour = 0;
};

// Clears the whole of `target` to `colour`, as the next draw or settle() writes it.
void clearLater(Surface& target, uint32_t colour);
// Writes a pending clear now, for whatever reads or writes the pixels next.
void settle(Surface& target);

struct Viewport {
    int x, y, width, height;
};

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
