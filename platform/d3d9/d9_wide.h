// Layer-internal: the switch for the 256-bit vector loops of the compositor
// and the stretch.
#pragma once

// On x86-64 those loops are compiled for AVX2 function by function, beside
// the portable ones, and chosen when the processor running them has it.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define D9_WIDE_VECTORS 1
#define D9_AVX2 __attribute__((target("avx2")))
#endif
