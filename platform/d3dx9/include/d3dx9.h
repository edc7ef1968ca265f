// The D3DX 9 math the program uses, for hosts without Windows.
#pragma once

#include <d3d9.h>

#define D3DX_PI ((FLOAT)3.141592654f)

struct D3DXVECTOR3 {
    // Defaulted, so a plain declaration leaves x, y and z uninitialised.
    D3DXVECTOR3() = default;
    D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz)
        : x(fx)
        , y(fy)
        , z(fz)
    {
    }

    FLOAT x, y, z;
};

struct D3DXMATRIX : D3DMATRIX {
    D3DXMATRIX() = default;
};

#ifdef __cplusplus
extern "C" {
#endif

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle);
// Returns pOut. A pUp parallel to the line of sight gives zero x and y axes.
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(
    D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp);
// Maps zn to 0 and zf to 1: with 1 and 101, depth is 1.01, and z = 101 gives (102.01 - 1.01) / 101
// = 1.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(
    D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);

#ifdef __cplusplus
}
#endif
