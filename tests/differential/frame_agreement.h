// Two builds' frames of the same board, judged against the pictures they come
// from and against each other.
//
// Each build shows the back buffer in a client area of its own size, with its
// own filter, so both captures are read in back-buffer pixels (xg::Screen),
// and each pixel is judged against its picture within the colour range of its
// neighbourhood; text, drawn by different rasterisers, is compared by where it
// lies, not by its pixels.
#pragma once

#include "xgame.h"

constexpr int FRAME_TOLERANCE = 12;  // against the pictures: JPEG decoders and 8-bit blending

struct Capture {
    const char* pszBuild;
    const xg::Screen* pScreen;
};

// Every lamp in its cell, the background where no lamp or text lies, and the
// count line and each hint in the same place in both.
void ExpectSameFrame(const Capture& a, const Capture& b, const xg::Board& board, const xh::Image& sheet,
                     const xh::Image& background);
