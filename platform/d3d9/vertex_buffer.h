// A vertex buffer: plain bytes in system memory, written between Lock and
// Unlock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "com_object.h"
#include "refusal.h"

namespace d3d9 {

class VertexBuffer final : public ComObject<IDirect3DVertexBuffer9> {
public:
    // Usage, format and pool change nothing for a buffer in system memory,
    // but a buffer in D3DPOOL_DEFAULT counts itself in `defaultPoolCount`
    // (its device's) while it lives. Throws std::bad_alloc.
    VertexBuffer(UINT length, std::shared_ptr<unsigned> defaultPoolCount);
    ~VertexBuffer() override;

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    Refusal lockRefusal(UINT offset, UINT size, void** data) const;
    std::string lockedBytes() const;  // in hex

    std::vector<uint8_t> bytes_;
    std::shared_ptr<unsigned> defaultPoolCount_;
    bool locked_ = false;
    UINT lockedOffset_ = 0, lockedSize_ = 0;  // the range of the lock, for the trace
};

// A buffer of ours, or null for anything else.
VertexBuffer* asVertexBuffer(IDirect3DVertexBuffer9* buffer);

}  // namespace d3d9
