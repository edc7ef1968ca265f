/*
 * Replaces the global operator new and delete so that one chosen allocation can fail on request.
 * The throwing and nothrow forms end in allocate or allocateAligned, which first ask failsNow
 * whether this is the one to refuse. failNth starts the count and stop ends it; the counters are
 * shared by the whole process.
 */
#include "failing_allocator.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace allocation {
namespace {

bool counting = false;
unsigned made = 0;
unsigned failAt = 0;
bool hasFailed = false;

// Whether this allocation is the one to fail.
bool failsNow()
{
    // Allocations made outside the span from failNth to stop neither count nor fail, so a test's
    // own set-up does not shift n.
    if (!counting)
        return false;
    ++made;
    // Equality makes a single allocation fail: with failAt 2 the first succeeds, the second fails
    // and the third succeeds again.
    if (failAt == 0 || made != failAt)
        return false;
    hasFailed = true;
    return true;
}

void* allocate(std::size_t size) noexcept
{
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    return failsNow() ? nullptr : std::malloc(size ? size : 1);
}

// For types aligned past what malloc gives (a kept triangle's planes are
// aligned for wide loads): counted and failed like any other.
void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    if (failsNow())
        return nullptr;
    void* p = nullptr;
    // posix_memalign refuses an alignment smaller than a pointer.
    std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    return posix_memalign(&p, align, size ? size : 1) == 0 ? p : nullptr;
}

}  // namespace

void failNth(unsigned n)
{
    counting = true;
    made = 0;
    failAt = n;
    hasFailed = false;
}

unsigned stop()
{
    // The count and hasFailed are kept, so failed() still answers after stop().
    counting = false;
    return made;
}

bool failed()
{
    return hasFailed;
}

}  // namespace allocation

void* operator new(std::size_t size)
{
    if (void* p = allocation::allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    // Forwards to the single-object form, which counts the request once.
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocation::allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocation::allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocation::allocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocation::allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocation::allocateAligned(size, alignment);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    // free also takes memory from posix_memalign, so the alignment is not needed here.
    std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
