#include "vertex_buffer.h"

#include "faults.h"
#include "refusal.h"

namespace d3d9 {

VertexBuffer::VertexBuffer(UINT length, std::shared_ptr<unsigned> defaultPoolCount)
    : ComObject("IDirect3DVertexBuffer9", nextSerial(Kind::VertexBuffer))
    , bytes_(length)
    , defaultPoolCount_(std::move(defaultPoolCount))
{
    if (defaultPoolCount_)
        ++*defaultPoolCount_;
}

VertexBuffer::~VertexBuffer()
{
    if (defaultPoolCount_)
        --*defaultPoolCount_;
}

Refusal VertexBuffer::lockRefusal(UINT offset, UINT size, void** data) const
{
    // Size 0 locks everything from the offset; nested locks are refused.
    UINT length = UINT(bytes_.size());
    if (!data)
        return refuse(Reason::NoOutPointer);
    if (locked_)
        return refuse(Reason::AlreadyLocked);
    if (offset > length)
        return refuse(Reason::LockOffsetPastEnd);
    if (size && size > length - offset)
        return refuse(Reason::LockPastEnd);
    return {};
}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    size_t line = TRACE_BEGIN(traceName() + ".Lock", offset, size, trace::pointer(data), flags);
    // Misuse first, then an injected failure, as CreateVertexBuffer answers.
    Refusal answered = lockRefusal(offset, size, data);
    if (!answered)
        answered = Refusal{faults().lock};
    UINT length = UINT(bytes_.size());
    if (answered) {
        if (data)
            *data = nullptr;
    } else {
        locked_ = true;
        lockedOffset_ = offset;
        lockedSize_ = size ? size : length - offset;
        *data = bytes_.data() + offset;
    }
    return answer(line, answered);
}

HRESULT VertexBuffer::Unlock()
{
    size_t line = TRACE_BEGIN(traceName() + ".Unlock");
    // An injected failure ends nothing: the lock holds as it was.
    if (HRESULT fault = faults().unlock)
        return answer(line, fault);
    // An Unlock with no Lock succeeds and does nothing, as Wine's d3d9 answers it.
    // The trace shows what the lock handed out as it is now, so that tests
    // see what was written, and an Unlock costs what its lock covered.
    TRACE_RESULT(line, trace::hex(uint32_t(D3D_OK)) + (locked_ ? " bytes=" + lockedBytes() : ""));
    locked_ = false;
    return D3D_OK;
}

std::string VertexBuffer::lockedBytes() const
{
    const char* digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(size_t(lockedSize_) * 2);
    for (UINT i = lockedOffset_; i < lockedOffset_ + lockedSize_; ++i) {
        text += digits[bytes_[i] >> 4];
        text += digits[bytes_[i] & 15];
    }
    return text;
}

VertexBuffer* asVertexBuffer(IDirect3DVertexBuffer9* buffer)
{
    return dynamic_cast<VertexBuffer*>(buffer);
}

}  // namespace d3d9
