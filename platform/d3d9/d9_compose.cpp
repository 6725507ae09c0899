// A sprite batch composed into the back buffer: in bands of rows that stay in
// cache, only where it differs from the batch the buffer holds, and not at
// all when the buffer already holds the same clear and batch.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "d9_changes.h"
#include "d9_device.h"
#include "d9_raster.h"
#include "d9_testing.h"

std::uint64_t D9NewSourceId()
{
    static std::uint64_t s_nNext = 0;
    return ++s_nNext;
}

bool D9Device::Repeats(const D9Recipe& recipe, D3DCOLOR dwClear, bool bBlend, const D9DrawItem* pItems,
                       std::size_t nItems)
{
    // Compared as bytes, which an idle frame's few hundred items pass through
    // several times faster than member by member: the same bytes are the same
    // draw, and the one value that compares equal in other bytes (a zero of
    // the other sign) only costs a composition.
    static_assert(sizeof(D9DrawItem) == 2 * sizeof(void*) + 5 * sizeof(int) + sizeof(D9Affine) + sizeof(D3DCOLOR) +
                                            sizeof(std::uint64_t),
                  "a draw item has no padding, whose bytes would differ between equal items");
    return recipe.bValid && recipe.dwClear == dwClear && recipe.bBlend == bBlend && recipe.aItems.size() == nItems &&
           std::memcmp(pItems, recipe.aItems.data(), nItems * sizeof(D9DrawItem)) == 0;
}

void D9Device::Compose(std::vector<D9DrawItem>& aItems, bool bBlend)
{
    const D9DrawItem* pItems = aItems.data();
    const std::size_t nItems = aItems.size();
    if (nItems == 0)
        return;
    const bool bRecipe = m_bClearPending && m_bOnlyCleared;
    m_bOnlyCleared = false;
    m_bFrontChangesKnown = bRecipe && m_bFrontValid && m_frontRecipe.bValid &&
                           m_frontRecipe.dwClear == m_dwClearColor && m_frontRecipe.bBlend == bBlend &&
                           m_frontChanges.Find(m_frontRecipe.aItems.data(), m_frontRecipe.aItems.size(), pItems, nItems);
    if (bRecipe && Repeats(m_backRecipe, m_dwClearColor, bBlend, pItems, nItems)) {
        m_bClearPending = false;  // the buffer already holds this clear and this batch
        return;
    }
    if (bRecipe && ComposeChanges(aItems, bBlend))
        return;
    if (bRecipe && m_bFrontValid && Repeats(m_frontRecipe, m_dwClearColor, bBlend, pItems, nItems)) {
        // The frame on screen again, as in the first frame after a change:
        // its pixels are there to copy.
        m_bClearPending = false;
        m_aBack = m_aFront;
        m_backRecipe.dwClear = m_frontRecipe.dwClear;
        m_backRecipe.bBlend = m_frontRecipe.bBlend;
        m_backRecipe.bValid = KeepBatch(aItems);
        m_nBackContent = m_nFrontContent;
        return;
    }
    BackChanged();
    const D9Target target{m_aBack.data(), m_nWidth, m_nHeight, m_nWidth};
    // A first draw that replaces every pixel makes a pending clear pointless.
    const bool bClear = m_bClearPending && !D9CoversOpaquely(target, pItems[0], bBlend);
    m_bClearPending = false;

    if (!ComposeInBands(target, pItems, nItems, bBlend, bClear)) {
        // No memory for the bands' lists: item by item over the whole target,
        // which draws the same pixels.
        if (bClear)
            std::fill(m_aBack.begin(), m_aBack.end(), m_dwClearColor);
        for (std::size_t i = 0; i < nItems; i++)
            D9DrawOne(target, pItems[i], bBlend);
    }

    m_backRecipe.bValid = false;
    if (bRecipe) {
        m_backRecipe.dwClear = m_dwClearColor;
        m_backRecipe.bBlend = bBlend;
        m_backRecipe.bValid = KeepBatch(aItems);
    }
}

namespace {
bool g_bChangesOnly = true;
}  // namespace

bool D9Changes::Find(const D9DrawItem* pOld, std::size_t nOld, const D9DrawItem* pNew, std::size_t nNew)
{
    m_nRects = 0;
    const std::size_t nShorter = std::min(nOld, nNew);
    for (std::size_t i = 0; i < nShorter; i++)
        if (std::memcmp(&pNew[i], &pOld[i], sizeof(D9DrawItem)) != 0 &&
            !(Add(D9ItemBounds(pNew[i])) && Add(D9ItemBounds(pOld[i]))))
            return false;
    for (std::size_t i = nShorter; i < nNew; i++)
        if (!Add(D9ItemBounds(pNew[i])))
            return false;
    for (std::size_t i = nShorter; i < nOld; i++)
        if (!Add(D9ItemBounds(pOld[i])))
            return false;
    return true;
}

bool D9Changes::Add(D9Rect r)
{
    r = {std::max(r.nLeft, 0), std::max(r.nTop, 0), std::min(r.nRight, m_nWidth), std::min(r.nBottom, m_nHeight)};
    if (r.nLeft >= r.nRight || r.nTop >= r.nBottom)
        return true;
    for (int i = 0; i < m_nRects;) {
        if (D9Overlap(r, m_aRects[i])) {
            r = {std::min(r.nLeft, m_aRects[i].nLeft), std::min(r.nTop, m_aRects[i].nTop),
                 std::max(r.nRight, m_aRects[i].nRight), std::max(r.nBottom, m_aRects[i].nBottom)};
            m_aRects[i] = m_aRects[--m_nRects];
            i = 0;  // the larger rectangle may reach others now
        } else {
            i++;
        }
    }
    if (m_nRects == MAX_RECTS)
        return false;
    m_aRects[m_nRects++] = r;
    std::int64_t nArea = 0;
    for (int i = 0; i < m_nRects; i++)
        nArea += static_cast<std::int64_t>(m_aRects[i].nRight - m_aRects[i].nLeft) *
                 (m_aRects[i].nBottom - m_aRects[i].nTop);
    return nArea * 4 <= static_cast<std::int64_t>(m_nWidth) * m_nHeight;
}

bool D9RecomposeChangesOnly(bool bOn)
{
    g_bChangesOnly = bOn;
    return g_bChangesOnly;
}

// Only the pixels this batch draws otherwise than the one that made the back
// buffer: a click's frame differs from the frame two before it (the buffer's
// last content) by a 3 x 3 block of cells and the count, a few rectangles of
// the target (D9Changes), each composed again from the clear up, as a whole
// composition would. False, with nothing drawn, when the back buffer has no
// recipe to compare with or the changes cover too much of it.
bool D9Device::ComposeChanges(std::vector<D9DrawItem>& aItems, bool bBlend)
{
    if (!g_bChangesOnly || !m_backRecipe.bValid || m_backRecipe.dwClear != m_dwClearColor ||
        m_backRecipe.bBlend != bBlend)
        return false;
    const D9DrawItem* pItems = aItems.data();
    const std::size_t nItems = aItems.size();
    D9Changes changes(m_nWidth, m_nHeight);
    if (!changes.Find(m_backRecipe.aItems.data(), m_backRecipe.aItems.size(), pItems, nItems))
        return false;
    try {
        m_aItemBounds.resize(nItems);
    } catch (const std::bad_alloc&) {
        return false;
    }

    BackChanged();
    const D9Target target{m_aBack.data(), m_nWidth, m_nHeight, m_nWidth};
    const bool bClear = !D9CoversOpaquely(target, pItems[0], bBlend);
    m_bClearPending = false;
    for (std::size_t i = 0; i < nItems; i++)
        m_aItemBounds[i] = D9ItemBounds(pItems[i]);
    for (int k = 0; k < changes.Count(); k++) {
        const D9Rect& r = changes[k];
        D9Target clip = target;
        clip.nClipLeft = r.nLeft;
        clip.nClipTop = r.nTop;
        clip.nClipRight = r.nRight;
        clip.nClipBottom = r.nBottom;
        if (bClear)
            for (int y = r.nTop; y < r.nBottom; y++)
                std::fill_n(m_aBack.begin() + static_cast<std::ptrdiff_t>(y) * m_nWidth + r.nLeft, r.nRight - r.nLeft,
                            m_dwClearColor);
        for (std::size_t i = 0; i < nItems; i++)
            if (D9Overlap(m_aItemBounds[i], r))
                D9DrawOne(clip, pItems[i], bBlend);
    }
    m_backRecipe.bValid = KeepBatch(aItems);
    return true;
}

// The batch becomes the back buffer's recipe by a swap, which copies nothing
// of an idle frame's few hundred items; the caller's vector gets the
// recipe's storage. False, with the batch left where it was, when
// that storage cannot be made as large as the batch's.
bool D9Device::KeepBatch(std::vector<D9DrawItem>& aItems)
{
    if (m_backRecipe.aItems.capacity() < aItems.capacity()) {
        // Both buffers' recipes grow together, to the batch's own room, so
        // only a first frame allocates and the caller never gets back less
        // room than it gave.
        try {
            m_backRecipe.aItems.reserve(aItems.capacity());
            m_frontRecipe.aItems.reserve(aItems.capacity());
        } catch (const std::bad_alloc&) {
            return false;  // not remembered: the frame is composed again next time
        }
    }
    m_backRecipe.aItems.swap(aItems);
    return true;
}

// The batch is composed in bands of rows small enough to stay in cache, each
// band taking every item that reaches it, in issue order: every pixel sees the
// same draws in the same order as drawing item by item, but a sprite's rows are
// no longer fetched from memory the background left them in. False, with
// nothing drawn, when the lists of each band's items cannot be had.
bool D9Device::ComposeInBands(const D9Target& target, const D9DrawItem* pItems, std::size_t nItems, bool bBlend,
                              bool bClear)
{
    // 96 rows: 240 KB of target, and as much of a background, stay in a 1 MB
    // second-level cache, and fewer sprites are split between two bands than
    // with lower ones.
    constexpr int BAND_ROWS = 96;
    const int nBands = (m_nHeight + BAND_ROWS - 1) / BAND_ROWS;
    // Each band's items in issue order, by a counting sort; the vectors keep
    // their capacity, so no frame after the first allocates.
    try {
        m_aBandStarts.assign(static_cast<std::size_t>(nBands) + 1, 0);
        m_aItemBands.resize(nItems);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < nItems; i++) {
        const D9Rect bounds = D9ItemBounds(pItems[i]);
        const int nTop = bounds.nTop, nBottom = bounds.nBottom;
        int nFirst = 0, nLast = -1;
        if (nTop < nBottom && nBottom > 0 && nTop < m_nHeight) {
            nFirst = std::max(0, nTop) / BAND_ROWS;
            nLast = (std::min(m_nHeight, nBottom) - 1) / BAND_ROWS;
        }
        m_aItemBands[i] = {nFirst, nLast};
        for (int b = nFirst; b <= nLast; b++)
            m_aBandStarts[static_cast<std::size_t>(b) + 1]++;
    }
    for (std::size_t b = 1; b < m_aBandStarts.size(); b++)
        m_aBandStarts[b] += m_aBandStarts[b - 1];
    try {
        m_aBandItems.resize(m_aBandStarts.back());
        m_aBandFill.assign(m_aBandStarts.begin(), m_aBandStarts.end() - 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < nItems; i++)
        for (int b = m_aItemBands[i].first; b <= m_aItemBands[i].second; b++)
            m_aBandItems[m_aBandFill[static_cast<std::size_t>(b)]++] = i;
    for (int b = 0; b < nBands; b++) {
        D9Target band = target;
        band.nClipTop = b * BAND_ROWS;
        band.nClipBottom = std::min(band.nClipTop + BAND_ROWS, m_nHeight);
        if (bClear)
            std::fill(m_aBack.begin() + static_cast<std::ptrdiff_t>(band.nClipTop) * m_nWidth,
                      m_aBack.begin() + static_cast<std::ptrdiff_t>(band.nClipBottom) * m_nWidth, m_dwClearColor);
        const std::size_t nEnd = m_aBandStarts[static_cast<std::size_t>(b) + 1];
        for (std::size_t k = m_aBandStarts[static_cast<std::size_t>(b)]; k < nEnd; k++)
            D9DrawOne(band, pItems[m_aBandItems[k]], bBlend);
    }
    return true;
}
