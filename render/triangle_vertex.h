// One vertex of the triangle as the device reads it from the vertex buffer.
#pragma once

#include <d3d9.h>

struct TriangleVertex {
    FLOAT x, y, z;  // model-space position
    D3DCOLOR color;  // 0xAARRGGBB
};

const DWORD TRIANGLE_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

static_assert(
    sizeof(TriangleVertex) == 16, "the stream's stride is the size of TRIANGLE_FVF's vertex");
