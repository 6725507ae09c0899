// The device's frame cache: which batch a buffer's pixels are, and what a new
// batch needs drawn to make them.
#include "d9_frame_cache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

D9FrameCache::D9FrameCache(int nWidth, int nHeight)
    : m_aBack(static_cast<std::size_t>(nWidth) * nHeight, 0xFF000000u),
      m_aFront(static_cast<std::size_t>(nWidth) * nHeight, 0xFF000000u), m_frontChanges(nWidth, nHeight),
      m_backChanges(nWidth, nHeight)
{}

bool D9FrameCache::Recipe::Makes(D3DCOLOR dwClearWith, bool bBlendWith, const D9DrawItem* pItems,
                                 std::size_t nItems) const
{
    // Compared as bytes, one call over an idle frame's few hundred items
    // rather than a branch for each member: the same bytes are the same draw,
    // and the one value that compares equal in other bytes (a zero of the
    // other sign) only costs a composition.
    static_assert(sizeof(D9DrawItem) ==
                      2 * sizeof(void*) + 5 * sizeof(int) + sizeof(D9Affine) + sizeof(D3DCOLOR) + sizeof(std::uint64_t),
                  "a draw item has no padding, whose bytes would differ between equal items");
    return bValid && dwClear == dwClearWith && bBlend == bBlendWith && aItems.size() == nItems &&
           std::memcmp(pItems, aItems.data(), nItems * sizeof(D9DrawItem)) == 0;
}

D9FrameCache::Work D9FrameCache::Plan(std::vector<D9DrawItem>& aItems, bool bBlend, bool bChangesOnly)
{
    const D9DrawItem* pItems = aItems.data();
    const std::size_t nItems = aItems.size();
    // Only a batch on a pending clear makes a recipe, to be compared with one.
    const bool bOnClear = m_bClearPending;
    m_bClearPending = false;
    m_bFrontChangesKnown =
        bOnClear && m_bFrontValid && m_frontRecipe.bValid && m_frontRecipe.dwClear == m_dwClearColor &&
        m_frontRecipe.bBlend == bBlend &&
        m_frontChanges.Find(m_frontRecipe.aItems.data(), m_frontRecipe.aItems.size(), pItems, nItems);
    Work work;
    work.bOnClear = bOnClear;
    work.dwClear = m_dwClearColor;
    if (bOnClear && m_backRecipe.Makes(m_dwClearColor, bBlend, pItems, nItems))
        return work;  // the buffer already holds this clear and this batch
    // A click's frame differs from the frame two before it (the back buffer's
    // last content) by a 3 x 3 block of cells and the count: a few rectangles
    // of the target, each drawn again from the clear up.
    if (bOnClear && bChangesOnly && m_backRecipe.bValid && m_backRecipe.dwClear == m_dwClearColor &&
        m_backRecipe.bBlend == bBlend &&
        m_backChanges.Find(m_backRecipe.aItems.data(), m_backRecipe.aItems.size(), pItems, nItems)) {
        BackChanged();
        work.eKind = Work::CHANGES;
        work.pBack = m_aBack.data();
        work.pChanges = &m_backChanges;
        return work;
    }
    if (bOnClear && m_bFrontValid && m_frontRecipe.Makes(m_dwClearColor, bBlend, pItems, nItems)) {
        // The frame on screen again, as in the first frame after a change:
        // its pixels are there to copy.
        m_aBack = m_aFront;
        m_nBackContent = m_nFrontContent;
        m_backRecipe.dwClear = m_frontRecipe.dwClear;
        m_backRecipe.bBlend = m_frontRecipe.bBlend;
        m_backRecipe.bValid = KeepBatch(aItems);
        return work;
    }
    BackChanged();
    m_backRecipe.bValid = false;
    work.eKind = Work::WHOLE;
    work.pBack = m_aBack.data();
    return work;
}

void D9FrameCache::Drawn(const Work& work, std::vector<D9DrawItem>& aItems, bool bBlend)
{
    if (!work.bOnClear)
        return;  // a second batch in a frame: the buffer has no recipe
    m_backRecipe.dwClear = work.dwClear;
    m_backRecipe.bBlend = bBlend;
    m_backRecipe.bValid = KeepBatch(aItems);
}

// The batch becomes the back buffer's recipe by a swap, which copies nothing
// of an idle frame's few hundred items; the caller's vector gets the
// recipe's storage. False, with the batch left where it was, when that
// storage cannot be made as large as the batch's.
bool D9FrameCache::KeepBatch(std::vector<D9DrawItem>& aItems)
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

void D9FrameCache::ClearWhole(D3DCOLOR dwColor)
{
    m_bClearPending = true;
    m_dwClearColor = dwColor;
}

std::uint32_t* D9FrameCache::WriteBack()
{
    ResolveClear();
    m_backRecipe.bValid = false;
    m_bFrontChangesKnown = false;
    BackChanged();
    return m_aBack.data();
}

void D9FrameCache::ResolveClear()
{
    if (m_bClearPending) {
        std::fill(m_aBack.begin(), m_aBack.end(), m_dwClearColor);
        m_bClearPending = false;
        m_backRecipe.bValid = false;
        m_bFrontChangesKnown = false;
        BackChanged();
    }
}

bool D9FrameCache::BackRepeatsFront() const
{
    // Frames made otherwise than by a repeated batch are compared; a changed
    // one mostly differs early.
    return m_bFrontValid && (m_nBackContent == m_nFrontContent || m_aBack == m_aFront);
}

void D9FrameCache::Presented(bool bCopy)
{
    if (bCopy) {
        m_aFront = m_aBack;
        m_frontRecipe = m_backRecipe;
        m_nFrontContent = m_nBackContent;
    } else {
        m_aBack.swap(m_aFront);
        std::swap(m_backRecipe, m_frontRecipe);
        std::swap(m_nBackContent, m_nFrontContent);
    }
    m_bFrontChangesKnown = false;
    m_bFrontValid = true;
}
