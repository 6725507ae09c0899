// How a window's pixels reach the screen: an SDL renderer on the GPU where
// there is one, else the window's own surface (on Wayland, one of the layer's).
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "w32_internal.h"
#include "w32_log.h"
#include "w32_sdl.h"
#include "w32_wayland.h"

namespace {

// A GPU is used where there is one. Without a render node there is none, and
// trying would only load a GL stack that rasterises on the CPU, costing tens
// of megabytes and a slower start than SDL's own software renderer. A user's
// SDL_RENDER_DRIVER still decides.
bool W32MayHaveGpu()
{
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr)
        return true;
    // Read without std::filesystem, which needs memory a window's creation
    // must not fail for.
    DIR* pDir = opendir("/dev/dri");
    if (pDir == nullptr)
        return false;
    bool bFound = false;
    while (const dirent* pEntry = readdir(pDir))
        bFound = bFound || std::strncmp(pEntry->d_name, "renderD", 7) == 0;
    closedir(pDir);
    return bFound;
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

bool W32CanDraw(SDL_Window* pWindow)
{
    return W32MayHaveGpu() || W32WindowSurface(pWindow) != nullptr;
}

SDL_Surface* W32WindowSurface(SDL_Window* pWindow)
{
    return W32WaylandDriver() ? W32WaylandSurface(pWindow) : SDL_GetWindowSurface(pWindow);
}

int W32UpdateWindowSurface(SDL_Window* pWindow, const SDL_Rect* aRects, int nRects)
{
    if (W32WaylandDriver())
        return W32WaylandUpdate(pWindow, aRects, nRects) ? 0 : -1;
    return aRects != nullptr ? SDL_UpdateWindowSurfaceRects(pWindow, aRects, nRects) : SDL_UpdateWindowSurface(pWindow);
}

SDL_Surface* W32SdlSurface(HWND hWnd)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->pWindow == nullptr || W32SdlRenderer(hWnd) != nullptr)
        return nullptr;
    SDL_Surface* pSurface = W32WindowSurface(pWnd->pWindow);
    static bool bLogged = false;
    if (pSurface == nullptr && !bLogged) {
        char szWhat[256];
        std::snprintf(szWhat, sizeof szWhat, "the window has no surface to draw on: %s", SDL_GetError());
        W32LogOnce(&bLogged, szWhat);
    }
    return pSurface;
}

int W32UpdateSdlSurface(HWND hWnd, const SDL_Rect* aRects, int nRects)
{
    SDL_Window* pWindow = W32SdlWindow(hWnd);
    return pWindow != nullptr ? W32UpdateWindowSurface(pWindow, aRects, nRects) : -1;
}
