#include "failing_allocator.h"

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
    if (!counting)
        return false;
    ++made;
    if (failAt == 0 || made != failAt)
        return false;
    hasFailed = true;
    return true;
}

void* allocate(std::size_t size) noexcept
{
    return failsNow() ? nullptr : std::malloc(size ? size : 1);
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
