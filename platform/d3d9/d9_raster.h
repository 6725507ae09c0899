// Layer-internal: the kernels that draw one item of a batch onto a 32-bit target.
#pragma once

#include <climits>
#include <cstdint>

#include "d9_compose.h"

// Target pixels from (nLeft, nTop) to (nRight, nBottom), exclusive.
struct D9Rect {
    int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
};

// The compositor's target: rows of nPitch texels, drawn only in rows
// nClipTop to nClipBottom and columns nClipLeft to nClipRight (exclusive).
struct D9Target {
    std::uint32_t* pPixels;
    int nWidth, nHeight, nPitch;
    int nClipTop = 0, nClipBottom = INT_MAX;
    int nClipLeft = 0, nClipRight = INT_MAX;
};

// True when the item alone writes every target pixel with a value that does
// not depend on what was there.
bool D9CoversOpaquely(const D9Target& target, const D9DrawItem& item, bool bBlend);
// The target pixels an item can touch, unclipped; read from the item alone,
// so a batch's items can be placed after their textures are gone.
D9Rect D9ItemBounds(const D9DrawItem& item);
void D9DrawOne(const D9Target& target, const D9DrawItem& item, bool bBlend);
