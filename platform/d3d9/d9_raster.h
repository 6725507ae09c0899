// Layer-internal: the kernels that draw one item of a batch onto a 32-bit target.
#pragma once

#include <climits>
#include <cstdint>

#include "d9_compose.h"

// The compositor's target: rows of nPitch texels, drawn only in rows
// nClipTop to nClipBottom (exclusive).
struct D9Target {
    std::uint32_t* pPixels;
    int nWidth, nHeight, nPitch;
    int nClipTop = 0, nClipBottom = INT_MAX;
};

// True when the item alone writes every target pixel with a value that does
// not depend on what was there.
bool D9CoversOpaquely(const D9Target& target, const D9DrawItem& item, bool bBlend);
// The target rows an item can touch: nTop to nBottom (exclusive), unclipped.
void D9ItemRows(const D9DrawItem& item, int* pnTop, int* pnBottom);
void D9DrawOne(const D9Target& target, const D9DrawItem& item, bool bBlend);
