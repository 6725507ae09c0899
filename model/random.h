// The puzzle's own linear congruential generator: one 32-bit state, 15-bit outputs.
#pragma once

#include <cstdint>

extern std::uint32_t g_nSeed;  // generator state; 1 at load

void RandSeed(std::uint32_t nSeed);
int RandNext();  // 0..32767
