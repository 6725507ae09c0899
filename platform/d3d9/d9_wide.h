// Layer-internal: the switches for the vector loops: 256-bit ones of the
// compositor and the stretch, 128-bit ones of the stretch in the browser.
#pragma once

// On x86-64 those loops are compiled for AVX2 function by function, beside
// the portable ones, and chosen when the processor running them has it.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define D9_WIDE_VECTORS 1
#define D9_AVX2 __attribute__((target("avx2")))
#endif

// The browser build is compiled for WebAssembly's 128-bit vectors, which the
// browsers that run the page all have: there they are the stretch's loops.
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define D9_WASM_VECTORS 1
#endif
