// Counts every heap allocation of the benchmark process. Kept in its own file
// so no allocation is inlined next to a free of the same pointer.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_nAllocations{0};
}

std::size_t BenchAllocationCount() { return g_nAllocations.load(); }

void* operator new(std::size_t nSize)
{
    g_nAllocations++;
    if (void* p = std::malloc(nSize ? nSize : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t nSize) { return operator new(nSize); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
