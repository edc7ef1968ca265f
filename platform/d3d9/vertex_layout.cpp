#include "draw_state.h"

namespace d3d9 {

namespace {

const UINT POSITION_BYTES = 3 * sizeof(float);
const UINT COLOUR_BYTES = sizeof(D3DCOLOR);

}  // namespace

UINT vertexSize(DWORD fvf)
{
    return ((fvf & D3DFVF_XYZ) ? POSITION_BYTES : 0) + ((fvf & D3DFVF_DIFFUSE) ? COLOUR_BYTES : 0);
}

VertexLayout layoutOf(DWORD fvf, UINT stride)
{
    // The position first, then the diffuse colour.
    return VertexLayout{stride, 0, (fvf & D3DFVF_XYZ) ? POSITION_BYTES : 0};
}

}  // namespace d3d9
