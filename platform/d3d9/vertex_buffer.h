// A vertex buffer: plain bytes in system memory, written between Lock and
// Unlock.
#pragma once

#include <cstdint>
#include <vector>

#include "com_object.h"

namespace d3d9 {

class VertexBuffer final : public ComObject<IDirect3DVertexBuffer9> {
public:
    VertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    DWORD fvf() const { return fvf_; }

private:
    std::vector<uint8_t> bytes_;
    DWORD usage_;
    DWORD fvf_;
    D3DPOOL pool_;
    bool locked_ = false;
};

// A buffer of ours, or null for anything else.
VertexBuffer* asVertexBuffer(IDirect3DVertexBuffer9* buffer);

}  // namespace d3d9
