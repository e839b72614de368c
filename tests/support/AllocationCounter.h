#pragma once

#include <cstddef>

// Under AddressSanitizer or ThreadSanitizer the sanitizer owns malloc, and only operator new is
// counted. GCC says so with __SANITIZE_*__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SORRELIN_SANITIZER_OWNS_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SORRELIN_SANITIZER_OWNS_MALLOC 1
#endif
#endif

namespace sorrelin::test
{

/** Whether allocations made straight through malloc are counted in this build. */
#if defined(SORRELIN_SANITIZER_OWNS_MALLOC)
inline constexpr bool countsMalloc = false;
#else
inline constexpr bool countsMalloc = true;
#endif

/** Counts heap allocations made on the calling thread while it is alive. The test binaries
    replace the global allocation functions so that every new, malloc-backed container growth
    and JUCE allocation is seen. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t startCount;
    bool wasArmed;
};

} // namespace sorrelin::test
