// The pipeline alone: any vertex bits, any matrices and states, any target
// size, decoded from the fuzzer's input, with or without a pending clear.
// Nothing may be read or written outside the vertices and the target (the
// sanitizers see to that), no arithmetic may overflow, no pixel may get the
// X byte and a pending clear must reach every pixel.
#include <d3d9.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device_kit.h"
#include "fuzz_input.h"
#include "pipeline.h"

namespace {

// The program's own view and projection, so that the fuzzer starts from
// matrices that put vertices on screen and varies them from there.
const D3DMATRIX PROGRAM_VIEW = {{{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 10, 1}}};
const D3DMATRIX PROGRAM_PROJECTION
    = {{{1.81066f, 0, 0, 0, 0, 2.41421f, 0, 0, 0, 0, 1.0101f, 1, 0, 0, -1.0101f, 0}}};

// One of the starting matrices, with any number of its elements replaced.
D3DMATRIX matrix(FuzzInput& in)
{
    const D3DMATRIX* starts[] = {&IDENTITY, &PROGRAM_VIEW, &PROGRAM_PROJECTION};
    D3DMATRIX m = *starts[in.choose(3)];
    for (size_t n = in.choose(17); n > 0; --n)
        m.m[in.choose(4)][in.choose(4)] = in.real();
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    d3d9::Surface target(int(1 + in.choose(320)), int(1 + in.choose(240)));
    // Half the time a clear is pending, which the first triangle writes with
    // its own pixels: the target then starts with the X byte set, so that a
    // pixel the clear misses is seen below.
    bool clearing = in.flag();
    if (clearing) {
        target.fill(0, 0, target.width(), target.height(), 0xFF00DEAD);
        target.clearLater(in.dword() & 0xFFFFFF);
    }
    d3d9::DrawState state{matrix(in), matrix(in), matrix(in), in.flag(),
        in.dword({D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW}),
        in.dword({D3DSHADE_FLAT, D3DSHADE_GOURAUD}), {0, 0, target.width(), target.height()}};

    // Vertices `stride` bytes apart, in a buffer of exactly their size.
    UINT stride = UINT(16 + in.choose(17));
    UINT triangles = UINT(1 + in.choose(8));
    std::vector<uint8_t> vertices(size_t(triangles) * 3 * stride);
    for (size_t v = 0; v < size_t(triangles) * 3; ++v) {
        float position[3] = {in.real(), in.real(), in.real()};
        uint32_t colour = in.dword({0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000});
        std::memcpy(&vertices[v * stride], position, sizeof(position));
        std::memcpy(&vertices[v * stride + sizeof(position)], &colour, sizeof(colour));
    }
    d3d9::drawPrimitives(target, state, vertices.data(),
        d3d9::layoutOf(D3DFVF_XYZ | D3DFVF_DIFFUSE, stride),
        d3d9::Primitives{D3DPT_TRIANGLELIST, triangles});

    for (uint32_t pixel : target.resolve())
        if (pixel >> 24) {
            std::fprintf(stderr, "pipeline_fuzz: pixel 0x%08X has the X byte set\n", pixel);
            std::abort();
        }
    return 0;
}
