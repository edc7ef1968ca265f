// How the device's arguments are written in the call trace.
#pragma once

#include <d3d9.h>

#include <string>

namespace d3d9 {

// "{BackBufferWidth=800, ...}", every member in declaration order; "null".
std::string formatParameters(const D3DPRESENT_PARAMETERS* parameters);
// "[a b c d; ...]", row by row; "null".
std::string formatMatrix(const D3DMATRIX* matrix);

}  // namespace d3d9
