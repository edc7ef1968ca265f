// The faults tests have asked for, as the stand-in's objects read them.
#pragma once

#include <d3d9.h>

namespace d3d9 {

struct Faults {
    bool direct3DCreate9 = false;
    HRESULT createDevice = D3D_OK;
    HRESULT createVertexBuffer = D3D_OK;
    HRESULT lock = D3D_OK;
    HRESULT unlock = D3D_OK;
    unsigned failFirst = 0, failLast = 0;  // device frames, 0 for none
    HRESULT deviceCalls = D3D_OK;
    unsigned loseAtFrame = 0;  // 0 for never
    unsigned lostChecks = 0;
};

Faults& faults();

}  // namespace d3d9
