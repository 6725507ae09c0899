// What presentation needs to keep time with the display: its refresh rate,
// read again only when it may have changed. The wait for the next tick is in
// w32_wait.cpp.
#include "w32_internal.h"
#include "w32_sdl.h"

int W32RefreshRate(HWND hWnd)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->pWindow == nullptr)
        return 60;
    if (pWnd->nRefreshRate == 0) {
        int nRate = 0;
        SDL_DisplayMode mode;
        const int nDisplay = SDL_GetWindowDisplayIndex(pWnd->pWindow);
        if (nDisplay >= 0 && SDL_GetCurrentDisplayMode(nDisplay, &mode) == 0)
            nRate = mode.refresh_rate;
        if (nRate <= 0 && SDL_GetWindowDisplayMode(pWnd->pWindow, &mode) == 0)
            nRate = mode.refresh_rate;
        pWnd->nRefreshRate = nRate > 0 ? nRate : 60;  // virtual servers report none
    }
    return pWnd->nRefreshRate;
}

void W32ForgetRefreshRate(W32Window* pWnd)
{
    if (pWnd == nullptr) {
        for (HWND hWnd = W32NextWindow(NULL); hWnd != NULL; hWnd = W32NextWindow(hWnd))
            W32Find(hWnd)->nRefreshRate = 0;
    } else {
        pWnd->nRefreshRate = 0;
    }
}
