// Windowed presentation: each new frame goes to the window through
// W32ShowFrame, which on the GPU stretches it there and otherwise has the
// layer's own stretch write it, only in the rows its changes reach when the
// window still shows the frame before. A monotonic clock keeps frames to
// the display's rate also where no retrace reaches us (virtual servers,
// hidden windows).
#include "d9_present.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "d3d9.h"

D9Presenter::D9Presenter(HWND hWnd, UINT nInterval)
    : m_hWnd(hWnd), m_bPaced(nInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
{
}

HRESULT D9Presenter::Show(const std::uint32_t* pFrame, int nWidth, int nHeight, bool bRepeat,
                          const D9Changes* pChanges)
{
    bool bAtRest = false;
    const HRESULT hr = ShowIfNeeded(pFrame, nWidth, nHeight, bRepeat, pChanges, &bAtRest);
    // A failed show is paced like any other: the program presents again at
    // once, and without the wait it would spin.
    if (m_bPaced)
        Pace(SUCCEEDED(hr) && bAtRest);
    return hr;
}

HRESULT D9Presenter::ShowIfNeeded(const std::uint32_t* pFrame, int nWidth, int nHeight, bool bRepeat,
                                  const D9Changes* pChanges, bool* pbAtRest)
{
    const W32ShowState eState = W32WindowShowState(m_hWnd);
    if (eState == W32_SHOW_GONE)
        return D3DERR_INVALIDCALL;
    const unsigned nEpoch = W32ScreenEpoch(m_hWnd);
    if (eState != W32_SHOW_SHOWN) {
        m_bShown = false;
        // Restoring a minimised window is a window event, which ends the
        // wait; a window the program hides can only be shown by the program.
        *pbAtRest = eState == W32_SHOW_MINIMIZED;
        return D3D_OK;
    }
    if (bRepeat && m_bShown && nEpoch == m_nEpoch) {
        *pbAtRest = true;  // the screen keeps what it shows
        return D3D_OK;
    }
    // Only what changed, over a screen that still shows the last frame.
    Fill fill{this, pFrame, nWidth, nHeight, m_bShown && nEpoch == m_nEpoch ? pChanges : nullptr};
    m_bShown = false;  // a show that fails part-way leaves the screen unknown
    if (!W32ShowFrame(m_hWnd, pFrame, nWidth, nHeight, &D9Presenter::FillRows, &fill))
        return D3DERR_INVALIDCALL;
    m_bShown = true;
    // Read after presenting: our own drawing must not count as a change.
    m_nEpoch = W32ScreenEpoch(m_hWnd);
    return D3D_OK;
}

namespace {

// The target rows that source rows nTop to nBottom reach through the
// stretch, with a row to spare each way: a target row blends the two source
// rows about its centre's image.
std::pair<int, int> D9StretchedRows(int nTop, int nBottom, int nSrcHeight, int nDstHeight)
{
    const double dScale = static_cast<double>(nDstHeight) / nSrcHeight;
    return {std::max(0, static_cast<int>(std::floor((nTop - 1) * dScale)) - 1),
            std::min(nDstHeight, static_cast<int>(std::ceil((nBottom + 1) * dScale)) + 1)};
}

// The whole-width bands of the target that the changes reach, each row in
// one band only; returns how many.
int D9ChangedBands(const D9Changes& changes, int nSrcHeight, int nDstHeight, W32Band* aBands)
{
    std::pair<int, int> aRows[D9Changes::MAX_RECTS];
    for (int i = 0; i < changes.Count(); i++)
        aRows[i] = D9StretchedRows(changes[i].nTop, changes[i].nBottom, nSrcHeight, nDstHeight);
    std::sort(aRows, aRows + changes.Count());
    int nBands = 0;
    for (int i = 0; i < changes.Count(); i++) {
        W32Band* pLast = nBands > 0 ? &aBands[nBands - 1] : nullptr;
        if (pLast != nullptr && aRows[i].first <= pLast->nBottom)
            pLast->nBottom = std::max(pLast->nBottom, aRows[i].second);
        else
            aBands[nBands++] = {aRows[i].first, aRows[i].second};
    }
    return nBands;
}

}  // namespace

static_assert(D9Changes::MAX_RECTS <= W32_MAX_BANDS, "a band for each change");

int D9Presenter::FillRows(void* pContext, const W32Target& target, W32Band* aBands)
{
    const Fill& fill = *static_cast<const Fill*>(pContext);
    // Only the rows the changes reach, where the target still holds the
    // frame they were made to; otherwise all of it.
    int nBands = 0;
    if (target.bKept && fill.pOnly != nullptr)
        nBands = D9ChangedBands(*fill.pOnly, fill.nHeight, target.nHeight, aBands);
    else
        aBands[nBands++] = {0, target.nHeight};
    const D9Stretch::Order eOrder = target.bRedFirst ? D9Stretch::Order::RedFirst : D9Stretch::Order::Frame;
    for (int i = 0; i < nBands; i++)
        fill.pPresenter->m_stretch.Run(fill.pFrame, fill.nWidth, fill.nHeight, fill.nWidth, target.pdwPixels,
                                       target.nWidth, target.nHeight, target.nPitch, aBands[i].nTop,
                                       aBands[i].nBottom, eOrder);
    return nBands;
}

void D9Presenter::Pace(bool bAtRest)
{
    using Clock = std::chrono::steady_clock;
    if (bAtRest) {
        // Only input or a change to the window can call for another frame
        // to be shown: nothing is due until then. The frame that answers it
        // goes out at once.
        W32WaitForInput(m_hWnd, std::nullopt);
        m_tNext = Clock::time_point{};
        return;
    }
    const int nRate = W32RefreshRate(m_hWnd);
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / nRate));
    const auto tNow = Clock::now();
    if (tNow >= m_tNext) {
        // Late (or the first frame): the next tick counts from now.
        m_tNext = tNow + period;
        return;
    }
    // Input's frame goes out at once; the ticks keep their places.
    if (!W32WaitForInput(m_hWnd, m_tNext))
        m_tNext += period;
}
