// The Direct3D object: one default adapter with a HAL device.
#pragma once

#include "com_object.h"

namespace d3d9 {

class Direct3D9 final : public ComObject<IDirect3D9> {
public:
    Direct3D9();

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
        D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;
};

}  // namespace d3d9
