// Everything shown in a window goes through here: on the GPU, one streaming
// texture the renderer stretches with linear filtering; without one, the
// caller's fill written straight into the window's surface, of which only
// the rows it wrote are sent: in the browser, from the surface's memory onto
// the page's canvas, without SDL's copy of the whole surface.
#include "w32_show.h"

#include "w32_internal.h"
#include "w32_log.h"
#include "w32_page.h"
#include "w32_sdl.h"

namespace {

bool W32ShowOnGpu(W32Window* pWnd, SDL_Renderer* pRenderer, const std::uint32_t* pdwFrame, int nWidth, int nHeight)
{
    static bool bLoggedTexture = false;
    if (pWnd->pTexture != nullptr && (pWnd->nTextureWidth != nWidth || pWnd->nTextureHeight != nHeight)) {
        SDL_DestroyTexture(pWnd->pTexture);
        pWnd->pTexture = nullptr;
    }
    if (pWnd->pTexture == nullptr) {
        pWnd->pTexture =
            SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, nWidth, nHeight);
        if (pWnd->pTexture == nullptr) {
            W32LogOnce(&bLoggedTexture, "no texture for presentation could be made");
            return false;
        }
        pWnd->nTextureWidth = nWidth;
        pWnd->nTextureHeight = nHeight;
        SDL_SetTextureScaleMode(pWnd->pTexture, SDL_ScaleModeLinear);
        // The frame's top byte is not shown.
        SDL_SetTextureBlendMode(pWnd->pTexture, SDL_BLENDMODE_NONE);
    }
    SDL_UpdateTexture(pWnd->pTexture, nullptr, pdwFrame, nWidth * 4);
    SDL_RenderCopy(pRenderer, pWnd->pTexture, nullptr, nullptr);
    SDL_RenderPresent(pRenderer);
    return true;
}

bool W32ShowOnSurface(W32Window* pWnd, W32FillRows pfnFill, void* pContext)
{
    static bool bLoggedSurface = false;
    SDL_Surface* pSurface = W32SdlSurface(pWnd->hWnd);
    if (pSurface == nullptr) {
        W32LogOnce(&bLoggedSurface, "the window has neither a renderer nor a surface to show frames in");
        return false;
    }
    if (SDL_MUSTLOCK(pSurface) && SDL_LockSurface(pSurface) != 0)
        return false;
    // X11's surfaces and the layer's Wayland ones keep the frame's own layout
    // (the unused byte is ignored), the browser's canvas has red and blue the
    // other way round, and the fill writes either; others take a converted copy.
    const Uint32 eFormat = pSurface->format->format;
    const bool bRedFirst = eFormat == SDL_PIXELFORMAT_ABGR8888 || eFormat == SDL_PIXELFORMAT_BGR888;
    const bool bDirect = (eFormat == SDL_PIXELFORMAT_ARGB8888 || eFormat == SDL_PIXELFORMAT_RGB888 || bRedFirst) &&
                         pSurface->pitch % 4 == 0;
    const bool bSame =
        pSurface == pWnd->pFilledSurface && pSurface->w == pWnd->nFilledWidth && pSurface->h == pWnd->nFilledHeight;
    pWnd->pFilledSurface = pSurface;
    pWnd->nFilledWidth = pSurface->w;
    pWnd->nFilledHeight = pSurface->h;
    W32Target target{static_cast<std::uint32_t*>(pSurface->pixels), pSurface->w, pSurface->h, pSurface->pitch / 4,
                     bDirect && bSame, bDirect && bRedFirst};
    if (!bDirect) {
        pWnd->adwConverted.resize(static_cast<std::size_t>(pSurface->w) * static_cast<std::size_t>(pSurface->h));
        target.pdwPixels = pWnd->adwConverted.data();
        target.nPitch = pSurface->w;
    }
    W32Band aBands[W32_MAX_BANDS];
    int nBands = pfnFill(pContext, target, aBands);
    if (!bDirect) {
        SDL_ConvertPixels(pSurface->w, pSurface->h, SDL_PIXELFORMAT_ARGB8888, pWnd->adwConverted.data(),
                          pSurface->w * 4, eFormat, pSurface->pixels, pSurface->pitch);
        nBands = 1;
        aBands[0] = {0, pSurface->h};
    }
    if (SDL_MUSTLOCK(pSurface))
        SDL_UnlockSurface(pSurface);
    SDL_Rect aRects[W32_MAX_BANDS];
    for (int i = 0; i < nBands; i++)
        aRects[i] = {0, aBands[i].nTop, pSurface->w, aBands[i].nBottom - aBands[i].nTop};
    if (nBands == 0 || (target.bRedFirst && W32PageShowCanvasPixels(pSurface, aRects, nBands)))
        return true;
    return W32UpdateWindowSurface(pWnd->pWindow, aRects, nBands) == 0;
}

}  // namespace

void W32BumpEpoch(W32Window* pWnd)
{
    pWnd->nEpoch++;
}

unsigned W32ScreenEpoch(HWND hWnd)
{
    const W32Window* pWnd = W32Find(hWnd);
    return pWnd ? pWnd->nEpoch : 0;
}

W32ShowState W32WindowShowState(HWND hWnd)
{
    SDL_Window* pWindow = W32SdlWindow(hWnd);
    if (pWindow == nullptr)
        return W32_SHOW_GONE;
    const Uint32 dwFlags = SDL_GetWindowFlags(pWindow);
    if (dwFlags & SDL_WINDOW_HIDDEN)
        return W32_SHOW_HIDDEN;
    return (dwFlags & SDL_WINDOW_MINIMIZED) ? W32_SHOW_MINIMIZED : W32_SHOW_SHOWN;
}

bool W32ShowFrame(HWND hWnd, const std::uint32_t* pdwFrame, int nWidth, int nHeight, W32FillRows pfnFill,
                  void* pContext)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->bDestroying || pWnd->pWindow == nullptr)
        return false;
    if (SDL_Renderer* pRenderer = W32SdlRenderer(hWnd))
        return W32ShowOnGpu(pWnd, pRenderer, pdwFrame, nWidth, nHeight);
    return W32ShowOnSurface(pWnd, pfnFill, pContext);
}

bool W32ShowGrey(W32Window* pWnd, Uint8 byGrey)
{
    if (SDL_Renderer* pRenderer = W32SdlRenderer(pWnd->hWnd)) {
        SDL_SetRenderDrawColor(pRenderer, byGrey, byGrey, byGrey, 0xFF);
        SDL_RenderClear(pRenderer);
        SDL_RenderPresent(pRenderer);
        return true;
    }
    SDL_Surface* pSurface = W32SdlSurface(pWnd->hWnd);
    if (pSurface == nullptr)
        return false;
    SDL_FillRect(pSurface, nullptr, SDL_MapRGB(pSurface->format, byGrey, byGrey, byGrey));
    pWnd->pFilledSurface = nullptr;  // no longer holds what a fill wrote
    W32UpdateWindowSurface(pWnd->pWindow, nullptr, 0);
    return true;
}
