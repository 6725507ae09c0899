// The rectangles in which one sprite batch's pixels may differ from another's.
#include "d9_changes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
