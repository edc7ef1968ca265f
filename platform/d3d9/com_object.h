// COM reference counting for the stand-in's objects: created with one
// reference, destroyed by the Release that brings the count to zero. Each is
// counted while alive and named by a serial of its kind (com_object.cpp).
#pragma once

#include <d3d9.h>

#include <string>

#include "call_trace.h"

namespace d3d9 {

// Counts itself among the objects alive for as long as it lives; tests read
// the count (liveObjectCount) and expect zero at their end.
class LiveObject {
protected:
    LiveObject();
    ~LiveObject();
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
};

// How many objects of a kind have been made: each is named by its number.
enum class Kind { Direct3D, Device, VertexBuffer, Count };
unsigned nextSerial(Kind kind);

template <typename Interface> class ComObject : public Interface, private LiveObject {
public:
    ULONG AddRef() override
    {
        size_t line = TRACE_BEGIN(traceName() + ".AddRef");
        ULONG count = ++references_;
        TRACE_RESULT(line, std::to_string(count));
        return count;
    }

    ULONG Release() override
    {
        size_t line = TRACE_BEGIN(traceName() + ".Release");
        ULONG count = --references_;
        TRACE_RESULT(line, std::to_string(count));
        if (count == 0)
            delete this;
        return count;
    }

    // References the stand-in itself holds (a device on its Direct3D object,
    // a binding on its buffer): counted like any other, but not program calls,
    // so not traced.
    void retain() { ++references_; }
    void releaseHeld()
    {
        if (--references_ == 0)
            delete this;
    }

    // "IDirect3DDevice9#1": the interface and the how-manieth of its kind.
    std::string traceName() const { return kind_ + ("#" + std::to_string(serial_)); }

protected:
    ComObject(const char* kind, unsigned serial)
        : kind_(kind)
        , serial_(serial)
    {
    }
    virtual ~ComObject() = default;

private:
    const char* kind_;
    unsigned serial_;
    ULONG references_ = 1;
};

template <typename T> std::string nameOf(T* object)
{
    return object ? object->traceName() : std::string("null");
}

}  // namespace d3d9
