// Layer-internal: the device's back and front buffers and what is known of
// how their pixels were made, so that a frame is composed, and shown, only as
// far as it differs from what a buffer already holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3d9.h"
#include "d9_changes.h"
#include "d9_compose.h"

// What this class keeps true, and every change to the buffers goes through it:
//
// - Names. Each buffer's content has a name, new with every write that may
//   change it: equal names mean equal pixels, so an idle frame is known to
//   repeat the one on screen without comparing them. The back buffer is
//   handed out for writing only with its new name given.
// - Recipes. A buffer's recipe, when valid, is one whole-target clear and one
//   batch that, drawn into any buffer, give exactly its pixels: a batch that
//   repeats it into that buffer is not drawn again (an idle game repeats
//   every frame). Invalid when the buffer was made otherwise, or when the
//   batch could not be kept.
// - The pending clear. A whole-target clear not yet written, and all the
//   frame holds so far: the back buffer's pixels, name and recipe are still
//   those of its last content. The next batch makes a recipe with it (and
//   its first item may cover it); any other write or a Present writes it.
// - The front changes. Between a batch made on a pending clear and the next
//   write or Present, and when the front's recipe is valid too: the only
//   rectangles in which the back buffer may differ from the front.
// - The front buffer is the frame the last Present showed, and none before
//   the first. Present swaps the buffers with their names and recipes, or
//   copies the back one over the front (D3DSWAPEFFECT_COPY).
class D9FrameCache {
public:
    D9FrameCache(int nWidth, int nHeight);

    // What a batch needs drawn for the back buffer to hold it, on the
    // pending clear when there is one.
    struct Work {
        enum Kind {
            NONE,     // it holds them already, or now does, copied from the front
            CHANGES,  // draw only in pChanges' rectangles, clipped there
            WHOLE,    // draw everything
        } eKind = NONE;
        std::uint32_t* pBack = nullptr;  // where to draw (CHANGES, WHOLE)
        // The batch is drawn on the pending clear, which goes under its draws
        // where they are made, unless its first item covers it.
        bool bOnClear = false;
        D3DCOLOR dwClear = 0;
        const D9Changes* pChanges = nullptr;  // CHANGES, until the next Plan
    };

    // The work a batch of items needs. bChangesOnly: drawing only where it
    // differs from the back buffer's recipe is allowed. After CHANGES or WHOLE
    // the caller draws, then hands the same work and batch to Drawn. Either
    // may keep the batch as the recipe by swapping vectors with aItems,
    // which then holds an earlier batch.
    Work Plan(std::vector<D9DrawItem>& aItems, bool bBlend, bool bChangesOnly);
    void Drawn(const Work& work, std::vector<D9DrawItem>& aItems, bool bBlend);

    // Clear(0, ...): a whole-target clear, left pending.
    void ClearWhole(D3DCOLOR dwColor);
    // The back buffer for a write that no recipe describes (rectangles
    // cleared), with the pending clear written first.
    std::uint32_t* WriteBack();

    // For Present: the pending clear written, the frame to show, whether it
    // repeats the one shown, and where it differs from that when known.
    void ResolveClear();
    const std::uint32_t* Back() const { return m_aBack.data(); }
    bool BackRepeatsFront() const;
    const D9Changes* FrontChanges() const { return m_bFrontChangesKnown ? &m_frontChanges : nullptr; }
    // The back buffer is on screen now: it becomes the front.
    void Presented(bool bCopy);

    // The frame shown last, or null before the first Present.
    const std::uint32_t* Front() const { return m_bFrontValid ? m_aFront.data() : nullptr; }

private:
    struct Recipe {
        bool bValid = false;
        D3DCOLOR dwClear = 0;
        bool bBlend = false;
        std::vector<D9DrawItem> aItems;

        bool Makes(D3DCOLOR dwClearWith, bool bBlendWith, const D9DrawItem* pItems, std::size_t nItems) const;
    };

    void BackChanged() { m_nBackContent = ++m_nLastContent; }
    bool KeepBatch(std::vector<D9DrawItem>& aItems);

    std::vector<std::uint32_t> m_aBack, m_aFront;
    bool m_bFrontValid = false;
    std::uint64_t m_nBackContent = 1, m_nFrontContent = 1, m_nLastContent = 1;
    Recipe m_backRecipe, m_frontRecipe;
    bool m_bClearPending = false;
    D3DCOLOR m_dwClearColor = 0;
    D9Changes m_frontChanges;
    bool m_bFrontChangesKnown = false;
    D9Changes m_backChanges;  // during a plan: where the batch differs from the back buffer's recipe
};
