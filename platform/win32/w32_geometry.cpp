// Where windows are and how large: the client area against the frame the
// window manager (or the page) puts around it, and the WM_SIZE it reports.
#include <algorithm>

#include "w32_internal.h"
#include "w32_page.h"

// The frame's sizes as the window manager (or the page, in a browser) reports
// them; zero without one.
static void W32Borders(const W32Window* pWnd, int* pnTop, int* pnLeft, int* pnBottom, int* pnRight)
{
    *pnTop = *pnLeft = *pnBottom = *pnRight = 0;
    if (pWnd->pWindow == nullptr || W32PageFrame(pWnd->pWindow, pnTop, pnLeft, pnBottom, pnRight))
        return;
    if (SDL_GetWindowBordersSize(pWnd->pWindow, pnTop, pnLeft, pnBottom, pnRight) != 0)
        *pnTop = *pnLeft = *pnBottom = *pnRight = 0;
}

void W32ClientSize(const W32Window* pWnd, int* pnWidth, int* pnHeight)
{
    *pnWidth = *pnHeight = 0;
    if (pWnd->pWindow)
        SDL_GetWindowSize(pWnd->pWindow, pnWidth, pnHeight);
}

void W32NoteResize(W32Window* pWnd, int nState)
{
    int nWidth = 0, nHeight = 0;
    W32ClientSize(pWnd, &nWidth, &nHeight);
    if (nState < 0) {
        const Uint32 dwFlags = pWnd->pWindow ? SDL_GetWindowFlags(pWnd->pWindow) : 0;
        nState = (dwFlags & SDL_WINDOW_MINIMIZED)   ? SIZE_MINIMIZED
                 : (dwFlags & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED
                                                    : SIZE_RESTORED;
    }
    const bool bMinimized = nState == SIZE_MINIMIZED;
    if (bMinimized == pWnd->bMinimized && nWidth == pWnd->nSentWidth && nHeight == pWnd->nSentHeight)
        return;
    pWnd->bMinimized = bMinimized;
    W32BumpEpoch(pWnd);
    if (bMinimized) {
        // A minimised window has no client area to speak of.
        SendMessageA(pWnd->hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
        return;
    }
    pWnd->nSentWidth = nWidth;
    pWnd->nSentHeight = nHeight;
    pWnd->bNeedsPaint = pWnd->bVisible;
    SendMessageA(pWnd->hWnd, WM_SIZE, static_cast<WPARAM>(nState), MAKELPARAM(nWidth, nHeight));
}

// Once the window manager has framed a shown window, shrinks the SDL window
// (the client area) so that the frame keeps the outer rectangle it was given.
// A page sizes its window itself.
void W32FitInsideFrame(W32Window* pWnd, int nOuterX, int nOuterY, int nOuterWidth, int nOuterHeight)
{
    if (W32PageFit(pWnd->pWindow))
        return;
    int nTop, nLeft, nBottom, nRight;
    W32Borders(pWnd, &nTop, &nLeft, &nBottom, &nRight);
    if (nTop == 0 && nLeft == 0 && nBottom == 0 && nRight == 0)
        return;
    SDL_SetWindowSize(pWnd->pWindow, std::max(nOuterWidth - nLeft - nRight, 1),
                      std::max(nOuterHeight - nTop - nBottom, 1));
    SDL_SetWindowPosition(pWnd->pWindow, nOuterX + nLeft, nOuterY + nTop);
}

static bool W32DesktopRect(LPRECT lpRect)
{
    SDL_Rect rect{0, 0, 0, 0};
    if (!W32EnsureVideo() || SDL_GetDisplayBounds(0, &rect) != 0)
        return false;
    lpRect->left = rect.x;
    lpRect->top = rect.y;
    lpRect->right = rect.x + rect.w;
    lpRect->bottom = rect.y + rect.h;
    return true;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (lpRect == NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hWnd == W32_DESKTOP) {
        RECT rect;
        if (!W32DesktopRect(&rect))
            return FALSE;
        *lpRect = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
        return TRUE;
    }
    const W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    int nWidth = 0, nHeight = 0;
    if (!pWnd->bMinimized)
        W32ClientSize(pWnd, &nWidth, &nHeight);
    *lpRect = RECT{0, 0, nWidth, nHeight};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    if (lpRect == NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hWnd == W32_DESKTOP)
        return W32DesktopRect(lpRect) ? TRUE : FALSE;
    const W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    int nX = 0, nY = 0, nWidth = 0, nHeight = 0;
    int nTop, nLeft, nBottom, nRight;
    SDL_GetWindowPosition(pWnd->pWindow, &nX, &nY);
    W32ClientSize(pWnd, &nWidth, &nHeight);
    W32Borders(pWnd, &nTop, &nLeft, &nBottom, &nRight);
    *lpRect = RECT{nX - nLeft, nY - nTop, nX + nWidth + nRight, nY + nHeight + nBottom};
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->bDestroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    int nTop, nLeft, nBottom, nRight;
    W32Borders(pWnd, &nTop, &nLeft, &nBottom, &nRight);
    SDL_SetWindowPosition(pWnd->pWindow, X + nLeft, Y + nTop);
    SDL_SetWindowSize(pWnd->pWindow, std::max(nWidth - nLeft - nRight, 1), std::max(nHeight - nTop - nBottom, 1));
    SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(X + nLeft, Y + nTop));
    if ((pWnd = W32Find(hWnd)) == nullptr)
        return TRUE;
    W32NoteResize(pWnd);
    if ((pWnd = W32Find(hWnd)) != nullptr) {
        W32BumpEpoch(pWnd);
        if (bRepaint && pWnd->bVisible)
            pWnd->bNeedsPaint = true;
    }
    return TRUE;
}
