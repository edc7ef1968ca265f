// What the stand-in's tests make their devices and triangles of: the one
// vertex of the program's format, the identity matrix, a device made of the
// windowed parameters and a buffer of given vertices. Plain Win32 and
// Direct3D 9 code.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "windowed_parameters.h"

// A vertex of the format the program draws: position and colour, 16 bytes.
struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
};
const DWORD VERTEX_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

const D3DMATRIX IDENTITY = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// A device on `window` of windowedParameters(window), first changed by
// `tweak` in the fields its case is about; CreateDevice's answer.
template <typename Tweak>
HRESULT createDevice(IDirect3D9* direct3D, HWND window, IDirect3DDevice9** device, Tweak tweak)
{
    D3DPRESENT_PARAMETERS p = windowedParameters(window);
    tweak(p);
    return direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device);
}
inline HRESULT createDevice(IDirect3D9* direct3D, HWND window, IDirect3DDevice9** device)
{
    return createDevice(direct3D, window, device, [](D3DPRESENT_PARAMETERS&) {});
}

// A managed buffer of the program's format holding `vertices`; the first
// call's answer that is not D3D_OK, or D3D_OK. On a failure after its
// creation the buffer is released.
inline HRESULT createTriangleBuffer(
    IDirect3DDevice9* device, const std::vector<Vertex>& vertices, IDirect3DVertexBuffer9** buffer)
{
    *buffer = nullptr;
    IDirect3DVertexBuffer9* made = nullptr;
    HRESULT hr = device->CreateVertexBuffer(
        UINT(vertices.size() * sizeof(Vertex)), 0, VERTEX_FVF, D3DPOOL_MANAGED, &made, nullptr);
    if (FAILED(hr))
        return hr;
    void* bytes = nullptr;
    hr = made->Lock(0, 0, &bytes, 0);
    if (SUCCEEDED(hr)) {
        std::memcpy(bytes, vertices.data(), vertices.size() * sizeof(Vertex));
        hr = made->Unlock();
    }
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *buffer = made;
    return D3D_OK;
}

// Releases each object there is, in the order given, and forgets it, so that
// a set-up that failed half-way tears down as one that succeeded.
template <typename... Objects> void releaseAndForget(Objects*&... objects)
{
    auto release = [](auto*& object) {
        if (object)
            object->Release();
        object = nullptr;
    };
    (release(objects), ...);
}
