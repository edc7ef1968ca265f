// The primitives a draw names, and what each type takes from the stream:
// the one place that counts a type's vertices, for the draw's range check,
// its refusal of what is not drawn, and the pipeline that walks them.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace d3d9 {

struct Primitives {
    D3DPRIMITIVETYPE type;
    UINT count;
};

// Whether `type` is one of the primitive types a draw may name.
bool isPrimitiveType(D3DPRIMITIVETYPE type);
// The vertices `p.count` primitives of `p.type` take from the stream, 0 for
// none; `p.type` is a primitive type.
uint64_t verticesOf(const Primitives& p);
// Whether the pipeline draws primitives of `type` (as triangles).
bool isDrawn(D3DPRIMITIVETYPE type);
// The stream's vertex for corner `corner` (0 to 2) of triangle `triangle`,
// in the order that keeps its winding; `type` is drawn.
UINT cornerOf(D3DPRIMITIVETYPE type, UINT triangle, int corner);

}  // namespace d3d9
