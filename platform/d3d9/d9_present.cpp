// Windowed presentation: on the GPU, one streaming texture stretched with
// linear filtering; without one, the layer's own stretch written straight
// into the window's surface. A monotonic clock keeps frames to the display's
// rate also where no retrace reaches us (virtual servers, hidden windows).
#include "d9_present.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "d3d9.h"
#include "d9_log.h"
#include "w32_sdl.h"

D9Presenter::D9Presenter(HWND hWnd, UINT nInterval)
    : m_hWnd(hWnd), m_bPaced(nInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
{
}

D9Presenter::~D9Presenter()
{
    // The texture dies with its renderer; only a live one still owns it.
    if (m_pTexture != nullptr && W32SdlWindow(m_hWnd) != nullptr && W32SdlRenderer(m_hWnd) == m_pRenderer)
        SDL_DestroyTexture(m_pTexture);
}

HRESULT D9Presenter::Show(const std::uint32_t* pFrame, int nWidth, int nHeight, bool bRepeat,
                          const D9Changes* pChanges)
{
    SDL_Window* pWindow = W32SdlWindow(m_hWnd);
    if (pWindow == nullptr)
        return D3DERR_INVALIDCALL;

    const unsigned nEpoch = W32ScreenEpoch(m_hWnd);
    const bool bHidden = (SDL_GetWindowFlags(pWindow) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    SDL_Renderer* pRenderer = W32SdlRenderer(m_hWnd);
    if (pRenderer != m_pRenderer)
        m_bShown = false;  // a new renderer has shown nothing of ours
    bool bStill = true;    // the screen keeps what it shows
    if (bHidden) {
        m_bShown = false;
    } else if (!bRepeat || !m_bShown || nEpoch != m_nEpoch) {
        bStill = false;
        // Only what changed, over a screen that still shows the last frame.
        const D9Changes* pOnly = m_bShown && nEpoch == m_nEpoch ? pChanges : nullptr;
        m_bShown = false;  // a show that fails part-way leaves the screen unknown
        const HRESULT hr = pRenderer != nullptr ? ShowOnGpu(pRenderer, pFrame, nWidth, nHeight)
                                                : ShowOnSurface(pWindow, pFrame, nWidth, nHeight, pOnly);
        if (FAILED(hr))
            return hr;
        m_bShown = true;
        // Read after presenting: our own drawing must not count as a change.
        m_nEpoch = W32ScreenEpoch(m_hWnd);
    }
    m_nStill = bStill ? m_nStill + 1 : 0;
    if (m_bPaced)
        Pace();
    return D3D_OK;
}

HRESULT D9Presenter::ShowOnGpu(SDL_Renderer* pRenderer, const std::uint32_t* pFrame, int nWidth, int nHeight)
{
    static bool bLoggedTexture = false;
    if (pRenderer != m_pRenderer) {
        // A new renderer: the old one took its textures with it.
        m_pRenderer = pRenderer;
        m_pTexture = nullptr;
    }
    if (m_pTexture == nullptr) {
        m_pTexture =
            SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, nWidth, nHeight);
        if (m_pTexture == nullptr) {
            D9LogOnce(&bLoggedTexture, "no texture for presentation could be made");
            return D3DERR_INVALIDCALL;
        }
        SDL_SetTextureScaleMode(m_pTexture, SDL_ScaleModeLinear);
        // The back buffer's alpha is not shown.
        SDL_SetTextureBlendMode(m_pTexture, SDL_BLENDMODE_NONE);
    }
    SDL_UpdateTexture(m_pTexture, nullptr, pFrame, nWidth * 4);
    SDL_RenderCopy(pRenderer, m_pTexture, nullptr, nullptr);
    SDL_RenderPresent(pRenderer);
    return D3D_OK;
}

namespace {

// The target rows that source rows nTop to nBottom reach through the
// stretch, with a row to spare each way: a target row blends the two source
// rows about its centre's image.
std::pair<int, int> D9StretchedRows(int nTop, int nBottom, int nSrcHeight, int nDstHeight)
{
    const double fScale = static_cast<double>(nDstHeight) / nSrcHeight;
    return {std::max(0, static_cast<int>(std::floor((nTop - 1) * fScale)) - 1),
            std::min(nDstHeight, static_cast<int>(std::ceil((nBottom + 1) * fScale)) + 1)};
}

// The whole-width bands of the target that the changes reach, each row in
// one band only; returns how many.
int D9ChangedBands(const D9Changes& changes, int nSrcHeight, int nDstWidth, int nDstHeight,
                   SDL_Rect (&aBands)[D9Changes::MAX_RECTS])
{
    std::pair<int, int> aRows[D9Changes::MAX_RECTS];
    for (int i = 0; i < changes.Count(); i++)
        aRows[i] = D9StretchedRows(changes[i].nTop, changes[i].nBottom, nSrcHeight, nDstHeight);
    std::sort(aRows, aRows + changes.Count());
    int nBands = 0;
    for (int i = 0; i < changes.Count(); i++) {
        SDL_Rect* pLast = nBands > 0 ? &aBands[nBands - 1] : nullptr;
        if (pLast != nullptr && aRows[i].first <= pLast->y + pLast->h)
            pLast->h = std::max(pLast->h, aRows[i].second - pLast->y);
        else
            aBands[nBands++] = {0, aRows[i].first, nDstWidth, aRows[i].second - aRows[i].first};
    }
    return nBands;
}

}  // namespace

HRESULT D9Presenter::ShowOnSurface(SDL_Window* pWindow, const std::uint32_t* pFrame, int nWidth, int nHeight,
                                   const D9Changes* pChanges)
{
    static bool bLoggedSurface = false;
    SDL_Surface* pSurface = W32SdlSurface(m_hWnd);
    if (pSurface == nullptr) {
        D9LogOnce(&bLoggedSurface, "the window has neither a renderer nor a surface to present with");
        return D3DERR_INVALIDCALL;
    }
    if (SDL_MUSTLOCK(pSurface) && SDL_LockSurface(pSurface) != 0)
        return D3DERR_INVALIDCALL;
    // X11's surfaces keep the frame's own layout (the unused byte is ignored),
    // the browser's canvas has red and blue the other way round, and the
    // stretch writes either; others take a converted copy.
    const Uint32 eFormat = pSurface->format->format;
    const bool bRedFirst = eFormat == SDL_PIXELFORMAT_ABGR8888 || eFormat == SDL_PIXELFORMAT_BGR888;
    const bool bDirect = (eFormat == SDL_PIXELFORMAT_ARGB8888 || eFormat == SDL_PIXELFORMAT_RGB888 || bRedFirst) &&
                         pSurface->pitch % 4 == 0;
    const D9Stretch::Order eOrder = bRedFirst ? D9Stretch::Order::RedFirst : D9Stretch::Order::Frame;
    const bool bSame = pSurface == m_pShownSurface && pSurface->w == m_nShownWidth && pSurface->h == m_nShownHeight;
    m_pShownSurface = pSurface;
    m_nShownWidth = pSurface->w;
    m_nShownHeight = pSurface->h;
    // Only the rows the changes reach, where the surface still shows the
    // frame they were made to; otherwise all of it.
    SDL_Rect aBands[D9Changes::MAX_RECTS];
    int nBands = 0;
    if (bDirect && bSame && pChanges != nullptr)
        nBands = D9ChangedBands(*pChanges, nHeight, pSurface->w, pSurface->h, aBands);
    else
        aBands[nBands++] = {0, 0, pSurface->w, pSurface->h};
    if (bDirect) {
        for (int i = 0; i < nBands; i++)
            m_stretch.Run(pFrame, nWidth, nHeight, nWidth, static_cast<std::uint32_t*>(pSurface->pixels), pSurface->w,
                          pSurface->h, pSurface->pitch / 4, aBands[i].y, aBands[i].y + aBands[i].h, eOrder);
    } else {
        m_aConverted.resize(static_cast<std::size_t>(pSurface->w) * static_cast<std::size_t>(pSurface->h));
        m_stretch.Run(pFrame, nWidth, nHeight, nWidth, m_aConverted.data(), pSurface->w, pSurface->h, pSurface->w, 0,
                      pSurface->h);
        SDL_ConvertPixels(pSurface->w, pSurface->h, SDL_PIXELFORMAT_ARGB8888, m_aConverted.data(), pSurface->w * 4,
                          eFormat, pSurface->pixels, pSurface->pitch);
    }
    if (SDL_MUSTLOCK(pSurface))
        SDL_UnlockSurface(pSurface);
    if (nBands == 0)
        return D3D_OK;
    const int nShown = bDirect && bRedFirst ? W32SdlShowCanvasPixels(m_hWnd, aBands, nBands)
                                            : SDL_UpdateWindowSurfaceRects(pWindow, aBands, nBands);
    return nShown == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

void D9Presenter::Pace()
{
    using Clock = std::chrono::steady_clock;
    const int nRate = W32RefreshRate(m_hWnd);
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / nRate));
    const auto tNow = Clock::now();
    if (tNow >= m_tNext) {
        // Late (or the first frame): the next tick counts from now.
        m_tNext = tNow + period;
        return;
    }
    // After a second in which the screen kept its frame, a pass waits a few
    // ticks rather than one; input still ends the wait at once.
    const auto tUntil = m_tNext + (m_nStill >= nRate ? W32StillTicks(nRate) - 1 : 0) * period;
    // Input's frame goes out at once; the ticks keep their places.
    if (!W32WaitForInput(m_hWnd, tUntil))
        m_tNext = tUntil + period;
}
