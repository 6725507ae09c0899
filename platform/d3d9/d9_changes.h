// Layer-internal: the rectangles in which one sprite batch's pixels may
// differ from another's.
#pragma once

#include <cstddef>

#include "d9_compose.h"
#include "d9_raster.h"

// Kept apart while they do not overlap (the cells of a 3 x 3 block, the
// count) and merged when they do, so no pixel is in two of them.
class D9Changes {
public:
    D9Changes(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) {}

    // The pixels of the target in which a batch of nNew items may differ
    // from one of nOld, item for item at the same places in both. A pixel
    // that no differing item of either batch can touch, nor any item past
    // the shorter one's end, sees the same draws in the same order in both,
    // so it has the same value. False when the changes cover more than a
    // quarter of the target, where the whole costs little more.
    bool Find(const D9DrawItem* pOld, std::size_t nOld, const D9DrawItem* pNew, std::size_t nNew);

    int Count() const { return m_nRects; }
    const D9Rect& operator[](int i) const { return m_aRects[i]; }

    static constexpr int MAX_RECTS = 32;

private:
    bool Add(D9Rect r);

    int m_nWidth, m_nHeight;
    D9Rect m_aRects[MAX_RECTS];
    int m_nRects = 0;
};

inline bool D9Overlap(const D9Rect& r, const D9Rect& s)
{
    return r.nLeft < s.nRight && s.nLeft < r.nRight && r.nTop < s.nBottom && s.nTop < r.nBottom;
}
