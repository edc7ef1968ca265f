#include "primitive.h"

namespace d3d9 {

namespace {

UINT triangleListCorner(UINT triangle, int corner)
{
    return triangle * 3 + UINT(corner);
}

// Each type's vertices: perPrimitive for each primitive and `shared` more
// for the run; drawn as triangles where it has a corner rule. Adding a type
// to what is drawn is giving it one here.
struct PrimitiveType {
    D3DPRIMITIVETYPE type;
    UINT perPrimitive;
    UINT shared;
    CornerRule corner;
};

constexpr PrimitiveType TYPES[] = {
    {D3DPT_POINTLIST, 1, 0, nullptr},
    {D3DPT_LINELIST, 2, 0, nullptr},
    {D3DPT_LINESTRIP, 1, 1, nullptr},
    {D3DPT_TRIANGLELIST, 3, 0, triangleListCorner},
    {D3DPT_TRIANGLESTRIP, 1, 2, nullptr},
    {D3DPT_TRIANGLEFAN, 1, 2, nullptr},
};

constexpr bool inOrder()
{
    for (UINT i = 0; i < sizeof(TYPES) / sizeof(TYPES[0]); ++i)
        if (TYPES[i].type != D3DPRIMITIVETYPE(D3DPT_POINTLIST + i))
            return false;
    return true;
}
static_assert(inOrder(), "one row per type, in the order of their values");

// Not a primitive type: no vertices, and nothing drawn.
constexpr PrimitiveType NONE = {D3DPRIMITIVETYPE(0), 0, 0, nullptr};

const PrimitiveType& rowOf(D3DPRIMITIVETYPE type)
{
    return isPrimitiveType(type) ? TYPES[type - D3DPT_POINTLIST] : NONE;
}

}  // namespace

bool isPrimitiveType(D3DPRIMITIVETYPE type)
{
    return type >= D3DPT_POINTLIST && type < D3DPT_POINTLIST + sizeof(TYPES) / sizeof(TYPES[0]);
}

uint64_t verticesOf(const Primitives& p)
{
    const PrimitiveType& row = rowOf(p.type);
    return p.count ? uint64_t(p.count) * row.perPrimitive + row.shared : 0;
}

bool isDrawn(D3DPRIMITIVETYPE type)
{
    return rowOf(type).corner != nullptr;
}

CornerRule cornerRuleOf(D3DPRIMITIVETYPE type)
{
    return rowOf(type).corner;
}

}  // namespace d3d9
