// How a window's pixels reach the screen: an SDL renderer on the GPU where
// there is one, else the window's own surface.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "w32_internal.h"
#include "w32_page.h"
#include "w32_sdl.h"

namespace {

// A GPU is used where there is one. Without a render node there is none, and
// trying would only load a GL stack that rasterises on the CPU, costing tens
// of megabytes and a slower start than SDL's own software renderer. A user's
// SDL_RENDER_DRIVER still decides.
bool W32MayHaveGpu()
{
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr)
        return true;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
}

// True for a GL renderer whose driver rasterises on the CPU (an X server
// without direct rendering, such as Xvfb), where SDL's software renderer is
// cheaper. A driver chosen through SDL_RENDER_DRIVER is kept.
bool W32RendersInSoftware(SDL_Renderer* pRenderer)
{
    SDL_RendererInfo info;
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr || SDL_GetRendererInfo(pRenderer, &info) != 0 ||
        std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto pfnGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* pszRenderer = pfnGetString ? pfnGetString(0x1F01) : nullptr;  // GL_RENDERER
    if (pszRenderer == nullptr)
        return false;
    const std::string sRenderer(reinterpret_cast<const char*>(pszRenderer));
    for (const char* pszSoft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (sRenderer.find(pszSoft) != std::string::npos)
            return true;
    return false;
}

}  // namespace

SDL_Renderer* W32SdlRenderer(HWND hWnd)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->pWindow == nullptr || pWnd->bSurfaceOnly)
        return nullptr;
    if (pWnd->pRenderer == nullptr) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (W32MayHaveGpu())
            pWnd->pRenderer = SDL_CreateRenderer(pWnd->pWindow, -1, SDL_RENDERER_ACCELERATED);
        if (pWnd->pRenderer != nullptr && W32RendersInSoftware(pWnd->pRenderer)) {
            SDL_DestroyRenderer(pWnd->pRenderer);
            pWnd->pRenderer = nullptr;
        }
        // Without a GPU the layer draws into the window's surface itself:
        // SDL's software renderer would only add a copy and a slower stretch.
        pWnd->bSurfaceOnly = pWnd->pRenderer == nullptr;
    }
    return pWnd->pRenderer;
}

SDL_Surface* W32SdlSurface(HWND hWnd)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->pWindow == nullptr || W32SdlRenderer(hWnd) != nullptr)
        return nullptr;
    SDL_Surface* pSurface = SDL_GetWindowSurface(pWnd->pWindow);
    if (pSurface == nullptr) {
        static bool bLogged = false;
        if (!bLogged)
            std::fprintf(stderr, "win32: the window has no surface to draw on: %s\n", SDL_GetError());
        bLogged = true;
    }
    return pSurface;
}

int W32SdlShowCanvasPixels(HWND hWnd, const SDL_Rect* pRects, int nRects)
{
    W32Window* pWnd = W32Find(hWnd);
    SDL_Surface* pSurface = W32SdlSurface(hWnd);
    if (pSurface == nullptr)
        return -1;
    return W32PageShowCanvasPixels(pSurface, pRects, nRects) ? 0
                                                                : SDL_UpdateWindowSurfaceRects(pWnd->pWindow, pRects, nRects);
}
