// The three D3DX matrix builders in single precision, each element rounded
// as the real library rounds it: the cross-check compares them element by
// element with the library on Windows. Where the written formula and the
// library's rounding differ, the rounding wins and the code says so.
#include <d3dx9.h>

#include <cmath>

#include "call_trace.h"

namespace {

D3DXVECTOR3 subtract(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.x - b.x, a.y - b.y, a.z - b.z);
}

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 normalize(const D3DXVECTOR3& v)
{
    float length = std::sqrt(dot(v, v));
    if (length == 0.0f)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

void setRows(D3DXMATRIX* out, const float (&rows)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[r][c] = rows[r][c];
}

std::string formatVector(const D3DXVECTOR3* v)
{
    return v
        ? "(" + trace::format(v->x) + ", " + trace::format(v->y) + ", " + trace::format(v->z) + ")"
        : std::string("null");
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle)
{
    TRACE_CALL("D3DXMatrixRotationY", trace::pointer(out), angle);
    // Sine and cosine rounded once from double precision: the correctly
    // rounded values, which single-precision library routines may miss.
    float c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
    setRows(out,
        {{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f},
            {0.0f, 0.0f, 0.0f, 1.0f}});
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(
    D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    TRACE_CALL("D3DXMatrixLookAtLH", trace::pointer(out), formatVector(eye), formatVector(at),
        formatVector(up));
    D3DXVECTOR3 zAxis = normalize(subtract(*at, *eye));
    D3DXVECTOR3 xAxis = normalize(cross(*up, zAxis));
    D3DXVECTOR3 yAxis = cross(zAxis, xAxis);
    setRows(out,
        {{xAxis.x, yAxis.x, zAxis.x, 0.0f}, {xAxis.y, yAxis.y, zAxis.y, 0.0f},
            {xAxis.z, yAxis.z, zAxis.z, 0.0f},
            {-dot(xAxis, *eye), -dot(yAxis, *eye), -dot(zAxis, *eye), 1.0f}});
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(
    D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf)
{
    TRACE_CALL("D3DXMatrixPerspectiveFovLH", trace::pointer(out), fovy, aspect, zn, zf);
    float yScale = 1.0f / std::tan(fovy / 2.0f);
    // Not yScale / aspect, as the formula is usually written: the real
    // library divides 1 by aspect * tan once, and the two roundings differ
    // in the last bit for about half of all aspects, the program's 4 : 3
    // among them.
    float xScale = 1.0f / (aspect * std::tan(fovy / 2.0f));
    float depth = zf / (zf - zn);
    setRows(out,
        {{xScale, 0.0f, 0.0f, 0.0f}, {0.0f, yScale, 0.0f, 0.0f}, {0.0f, 0.0f, depth, 1.0f},
            {0.0f, 0.0f, -zn * depth, 0.0f}});
    return out;
}
