#include "random.h"

std::uint32_t g_nSeed = 1;

void RandSeed(std::uint32_t nSeed)
{
    g_nSeed = nSeed;
}

int RandNext()
{
    // Unsigned arithmetic wraps modulo 2^32; bit 31 never reaches the output.
    g_nSeed = g_nSeed * 1103515245u + 12345u;
    return static_cast<int>((g_nSeed >> 16) % 0x8000u);
}
