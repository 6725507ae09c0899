// Test helper: heap allocations made so far by this process, and allocations
// made to fail. Linking bw_alloc_count replaces the global operator new.
#pragma once

#include <cstddef>
#include <limits>

std::size_t AllocationCount();

// Makes the heap allocation nAfter allocations from now fail (0: the next
// one), once: operator new throws std::bad_alloc, its nothrow form returns
// null. Allocations after it succeed again.
void FailAllocationAfter(std::size_t nAfter);
// Disarms a failure that has not happened yet; true when it had happened.
bool StopFailingAllocations();

// Runs call() once with each of its heap allocations failing in turn, and a
// last time with none failing; check(result, bFailed) looks at each result
// with allocations working again (so that checking may allocate). call itself
// should allocate nothing but through the code under test.
template <typename Call, typename Check>
void SweepAllocationFailures(Call call, Check check)
{
    for (std::size_t n = 0; n < std::numeric_limits<std::size_t>::max(); n++) {
        FailAllocationAfter(n);
        const auto result = call();
        const bool bFailed = StopFailingAllocations();
        check(result, bFailed);
        if (!bFailed)
            return;
    }
}
