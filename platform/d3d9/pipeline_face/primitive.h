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

// The stream's vertex for corner `corner` (0 to 2) of triangle `triangle`
// of a run, in the order that keeps its winding.
using CornerRule = UINT (*)(UINT triangle, int corner);

// Whether `type` is one of the primitive types a draw may name.
bool isPrimitiveType(D3DPRIMITIVETYPE type);
// The vertices `p.count` primitives of `p.type` take from the stream: 0 for
// none, or for a type that is not a primitive type.
uint64_t verticesOf(const Primitives& p);
// Whether the pipeline draws primitives of `type` (as triangles).
bool isDrawn(D3DPRIMITIVETYPE type);
// How a type that is drawn makes its triangles; null for any other.
CornerRule cornerRuleOf(D3DPRIMITIVETYPE type);

}  // namespace d3d9
