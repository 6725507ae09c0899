// Layer-internal: the largest surface the software device makes.
#pragma once

#include <cstdint>

// The longest side of a back buffer or texture. The image loader refuses larger
// pictures, since no texture could hold them.
constexpr std::uint32_t D9_MAX_SIDE = 16384;
