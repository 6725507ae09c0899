// Counts every heap allocation of the process, so tests and benchmarks can show
// that a steady-state frame allocates nothing. Kept in its own file so that no
// allocation is inlined next to a free of the same pointer.
#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_nAllocations{0};
}

std::size_t AllocationCount() { return g_nAllocations.load(); }

void* operator new(std::size_t nSize)
{
    g_nAllocations++;
    if (void* p = std::malloc(nSize ? nSize : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t nSize) { return operator new(nSize); }

// The nothrow forms too, or their blocks would come from the library's own
// allocator and go back through the free below.
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept
{
    g_nAllocations++;
    return std::malloc(nSize ? nSize : 1);
}

void* operator new[](std::size_t nSize, const std::nothrow_t& tag) noexcept { return operator new(nSize, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
