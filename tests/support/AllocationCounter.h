#pragma once

#include <cstddef>

namespace sorrelin::test
{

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
