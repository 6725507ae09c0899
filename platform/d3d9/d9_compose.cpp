// A sprite batch composed into the back buffer: in bands of rows that stay in
// cache, only where it differs from the batch the buffer holds, and not at
// all when the buffer already holds the same clear and batch (the frame
// cache's plan, d9_frame_cache.h).
#include <algorithm>
#include <cstdint>
#include <new>

#include "d9_changes.h"
#include "d9_device.h"
#include "d9_frame_cache.h"
#include "d9_raster.h"
#include "d9_testing.h"

namespace {
bool g_bChangesOnly = true;
}  // namespace

std::uint64_t D9NewSourceId()
{
    static std::uint64_t s_nNext = 0;
    return ++s_nNext;
}

bool D9RecomposeChangesOnly(bool bOn)
{
    g_bChangesOnly = bOn;
    return g_bChangesOnly;
}

void D9Device::Compose(std::vector<D9DrawItem>& aItems, bool bBlend)
{
    if (aItems.empty())
        return;
    const D9FrameCache::Work work = m_frames.Plan(aItems, bBlend, g_bChangesOnly);
    if (work.eKind == D9FrameCache::Work::NONE)
        return;
    const D9DrawItem* pItems = aItems.data();
    const std::size_t nItems = aItems.size();
    const D9Target target{work.pBack, m_nWidth, m_nHeight, m_nWidth};
    // A first draw that replaces every pixel makes the clear pointless.
    const bool bClear = work.bOnClear && !D9CoversOpaquely(target, pItems[0], bBlend);
    // Each way gives the same pixels: without the memory for the items'
    // bounds the whole target is composed, and without that for the bands'
    // lists it is composed item by item.
    bool bDone = work.eKind == D9FrameCache::Work::CHANGES &&
                 ComposeChanges(target, *work.pChanges, pItems, nItems, bBlend, bClear, work.dwClear);
    if (!bDone)
        bDone = ComposeInBands(target, pItems, nItems, bBlend, bClear, work.dwClear);
    if (!bDone) {
        if (bClear)
            std::fill_n(target.pPixels, static_cast<std::size_t>(m_nWidth) * m_nHeight, work.dwClear);
        for (std::size_t i = 0; i < nItems; i++)
            D9DrawOne(target, pItems[i], bBlend);
    }
    m_frames.Drawn(work, aItems, bBlend);
}

// Only the changes' rectangles, each composed again from the clear up, as a
// whole composition would, the items that reach it clipped there. False,
// with nothing drawn, when the items' bounds cannot be had.
bool D9Device::ComposeChanges(const D9Target& target, const D9Changes& changes, const D9DrawItem* pItems,
                              std::size_t nItems, bool bBlend, bool bClear, D3DCOLOR dwClear)
{
    try {
        m_aItemBounds.resize(nItems);
    } catch (const std::bad_alloc&) {
        return false;
    }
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
                std::fill_n(target.pPixels + static_cast<std::ptrdiff_t>(y) * target.nPitch + r.nLeft,
                            r.nRight - r.nLeft, dwClear);
        for (std::size_t i = 0; i < nItems; i++)
            if (D9Overlap(m_aItemBounds[i], r))
                D9DrawOne(clip, pItems[i], bBlend);
    }
    return true;
}

// The batch is composed in bands of rows small enough to stay in cache, each
// band taking every item that reaches it, in issue order: every pixel sees the
// same draws in the same order as drawing item by item, but a sprite's rows are
// no longer fetched from memory the background left them in. False, with
// nothing drawn, when the lists of each band's items cannot be had.
bool D9Device::ComposeInBands(const D9Target& target, const D9DrawItem* pItems, std::size_t nItems, bool bBlend,
                              bool bClear, D3DCOLOR dwClear)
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
            std::fill(target.pPixels + static_cast<std::ptrdiff_t>(band.nClipTop) * target.nPitch,
                      target.pPixels + static_cast<std::ptrdiff_t>(band.nClipBottom) * target.nPitch, dwClear);
        const std::size_t nEnd = m_aBandStarts[static_cast<std::size_t>(b) + 1];
        for (std::size_t k = m_aBandStarts[static_cast<std::size_t>(b)]; k < nEnd; k++)
            D9DrawOne(band, pItems[m_aBandItems[k]], bBlend);
    }
    return true;
}
