// Counts every heap allocation of the process, so tests and benchmarks can show
// that a steady-state frame allocates nothing, and fails one on request, so
// tests can show that a failed allocation is an error result. Kept in its own
// file so that no allocation is inlined next to a free of the same pointer.
#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_nAllocations{0};
// Allocations left before the one that fails; none armed at the maximum.
constexpr std::size_t DISARMED = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> g_nBeforeFailure{DISARMED};
std::atomic<bool> g_bFailed{false};

// Counts an allocation; false when it is the one to fail.
bool Admit()
{
    g_nAllocations++;
    std::size_t n = g_nBeforeFailure.load();
    while (n != DISARMED) {
        const std::size_t nNext = n == 0 ? DISARMED : n - 1;
        if (g_nBeforeFailure.compare_exchange_weak(n, nNext)) {
            if (n != 0)
                return true;
            g_bFailed = true;
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t AllocationCount()
{
    return g_nAllocations.load();
}

void FailAllocationAfter(std::size_t nAfter)
{
    g_bFailed = false;
    g_nBeforeFailure = nAfter;
}

bool StopFailingAllocations()
{
    g_nBeforeFailure = DISARMED;
    return g_bFailed.exchange(false);
}

void* operator new(std::size_t nSize)
{
    if (Admit())
        if (void* p = std::malloc(nSize ? nSize : 1))
            return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t nSize)
{
    return operator new(nSize);
}

// The nothrow forms too, or their blocks would come from the library's own
// allocator and go back through the free below.
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept
{
    return Admit() ? std::malloc(nSize ? nSize : 1) : nullptr;
}

void* operator new[](std::size_t nSize, const std::nothrow_t& tag) noexcept
{
    return operator new(nSize, tag);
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
