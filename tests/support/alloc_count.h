// Test helper: heap allocations made so far by this process. Linking
// bw_alloc_count replaces the global operator new to count them.
#pragma once

#include <cstddef>

std::size_t AllocationCount();
