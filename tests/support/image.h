// A picture in memory as the tests hold one, whatever made it (a capture, a
// file, a frame read back): 0xAARRGGBB words, row by row without padding.
// Its fields keep Xlib's names, as the X harness's records do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t At(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};
