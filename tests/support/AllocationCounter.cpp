/*
 * Replaces the global allocation functions with ones that add to a per-thread tally while that
 * thread is armed. An AllocationCounter arms its thread, remembers where the tally stood and
 * reports the difference; its destructor puts the previous armed state back. Freeing is not
 * counted.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{

thread_local bool armed = false;
thread_local std::size_t allocations = 0;

void* allocate(std::size_t size)
{
    if (armed)
        ++allocations;
    // malloc(0) may return null, but operator new must return a non-null pointer even for size
    // zero.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc(size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (armed)
        ++allocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128, and zero
    // becomes one full unit below.
    const auto rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept
{
    return operator new(size, t);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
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
void operator delete(void* p, std::align_val_t) noexcept
{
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

namespace sorrelin::test
{

// The tally is never reset, so counters can nest: each one subtracts its own start, and an inner
// one leaves the outer one armed when it ends.
AllocationCounter::AllocationCounter()
    : startCount(allocations)
    , wasArmed(armed)
{
    armed = true;
}
AllocationCounter::~AllocationCounter()
{
    armed = wasArmed;
}
std::size_t AllocationCounter::count() const
{
    return allocations - startCount;
}

} // namespace sorrelin::test

// JUCE's HeapBlock and C libraries allocate through malloc directly: count those too.
#if !defined(SORRELIN_SANITIZER_OWNS_MALLOC)
extern "C"
{
    // These are glibc's own entry points, because calling malloc from its replacement would
    // recurse without end. free stays glibc's, so it can still release blocks obtained here.
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);

    void* malloc(std::size_t size)
    {
        if (armed)
            ++allocations;
        return __libc_malloc(size);
    }

    void* calloc(std::size_t n, std::size_t size)
    {
        if (armed)
            ++allocations;
        return __libc_calloc(n, size);
    }

    void* realloc(void* p, std::size_t size)
    {
        // Counted even when the block shrinks or grows in place.
        if (armed)
            ++allocations;
        return __libc_realloc(p, size);
    }
}
#endif
