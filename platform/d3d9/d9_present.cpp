// Windowed presentation: one streaming texture, stretched with linear
// filtering, and a monotonic clock that keeps frames to the display's rate
// also where no retrace reaches us (virtual servers, hidden windows).
#include <cstring>
#include <thread>

#include "d3d9.h"
#include "d9_log.h"
#include "d9_present.h"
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

HRESULT D9Presenter::Show(const std::uint32_t* pFrame, const std::uint32_t* pLastShown, int nWidth, int nHeight)
{
    static bool bLoggedRenderer = false, bLoggedTexture = false;
    SDL_Window* pWindow = W32SdlWindow(m_hWnd);
    if (pWindow == nullptr)
        return D3DERR_INVALIDCALL;

    SDL_Renderer* pRenderer = W32SdlRenderer(m_hWnd);
    if (pRenderer == nullptr) {
        D9LogOnce(&bLoggedRenderer, "the window has no renderer to present with");
        return D3DERR_INVALIDCALL;
    }
    if (pRenderer != m_pRenderer) {
        // A new renderer: the old one took its textures with it.
        m_pRenderer = pRenderer;
        m_pTexture = nullptr;
        m_bShown = false;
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

    const unsigned nEpoch = W32ScreenEpoch(m_hWnd);
    const bool bHidden = (SDL_GetWindowFlags(pWindow) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    const bool bSame = m_bShown && nEpoch == m_nEpoch && pLastShown != nullptr &&
                       std::memcmp(pFrame, pLastShown, static_cast<std::size_t>(nWidth) * nHeight * 4) == 0;
    if (!bHidden && !bSame) {
        SDL_UpdateTexture(m_pTexture, nullptr, pFrame, nWidth * 4);
        SDL_RenderCopy(pRenderer, m_pTexture, nullptr, nullptr);
        SDL_RenderPresent(pRenderer);
        m_bShown = true;
        // Read after presenting: our own drawing must not count as a change.
        m_nEpoch = W32ScreenEpoch(m_hWnd);
    } else if (bHidden) {
        m_bShown = false;
    }
    if (m_bPaced)
        Pace(pWindow);
    return D3D_OK;
}

void D9Presenter::Pace(SDL_Window* pWindow)
{
    using Clock = std::chrono::steady_clock;
    int nRate = 0;
    SDL_DisplayMode mode;
    const int nDisplay = SDL_GetWindowDisplayIndex(pWindow);
    if (nDisplay >= 0 && SDL_GetCurrentDisplayMode(nDisplay, &mode) == 0)
        nRate = mode.refresh_rate;
    if (nRate <= 0 && SDL_GetWindowDisplayMode(pWindow, &mode) == 0)
        nRate = mode.refresh_rate;
    if (nRate <= 0)
        nRate = 60;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / nRate));

    const auto tNow = Clock::now();
    if (tNow < m_tNext) {
        std::this_thread::sleep_until(m_tNext);
        m_tNext += period;
    } else {
        // Late (or the first frame): the next tick counts from now.
        m_tNext = tNow + period;
    }
}
