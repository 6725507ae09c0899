// The default window procedure, and its painting of the class's brush.
#include "w32_internal.h"
#include "w32_page.h"

// The class brush's colour; false when the class has none the layer knows.
static bool W32BrushColour(HBRUSH hBrush, Uint8* pbyGrey)
{
    const ULONG_PTR n = reinterpret_cast<ULONG_PTR>(hBrush);
    const ULONG_PTR nStockBase = reinterpret_cast<ULONG_PTR>(GetStockObject(WHITE_BRUSH));
    static const Uint8 abyGrey[] = {0xFF, 0xC0, 0x80, 0x40, 0x00};  // white, light grey, grey, dark grey, black
    if (hBrush == NULL || n < nStockBase || n >= nStockBase + sizeof abyGrey)
        return false;
    *pbyGrey = abyGrey[n - nStockBase];
    return true;
}

static void W32DefaultPaint(HWND hWnd)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr)
        return;
    pWnd->bNeedsPaint = false;
    Uint8 byGrey = 0;
    if (!pWnd->bVisible || W32PageShowsBackdrop() || !W32BrushColour(pWnd->pClass->wc.hbrBackground, &byGrey))
        return;
    if (W32ShowGrey(pWnd, byGrey))
        W32BumpEpoch(pWnd);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_PAINT:
        W32DefaultPaint(hWnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1L << 29)))
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are the system's own.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}
