// What a draw is drawn with, as the device holds it when the draw is made:
// the one state every stage from the vertices to the span reads, and where a
// vertex's attributes lie in the stream.
#pragma once

#include <d3d9.h>

namespace d3d9 {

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

// Where each attribute of a vertex lies, in bytes from the vertex's start,
// and how far apart vertices lie in the stream.
struct VertexLayout {
    UINT stride;
    UINT position;  // three floats: x, y, z
    UINT colour;  // a D3DCOLOR
};

// Bytes per vertex of `fvf`, counting the position and colour formats that
// are drawn.
UINT vertexSize(DWORD fvf);
// The layout of `fvf`'s vertices `stride` bytes apart, its attributes in
// the order the format lays them out.
VertexLayout layoutOf(DWORD fvf, UINT stride);

}  // namespace d3d9
