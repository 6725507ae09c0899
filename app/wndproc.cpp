#include "app.h"
#include "board.h"
#include "graphics.h"
#include "layout.h"

int g_nMouseX = 0;
int g_nMouseY = 0;

// The back buffer is stretched onto the client area, so a client-area position
// must be scaled back into back-buffer pixels before it can name a lamp.
static void ClientToBackBuffer(HWND hWnd, int nX, int nY, int* pnX, int* pnY)
{
    RECT rectClient;
    *pnX = nX;
    *pnY = nY;
    if (!GetClientRect(hWnd, &rectClient))
        return;
    const int nClientWidth = rectClient.right - rectClient.left;
    const int nClientHeight = rectClient.bottom - rectClient.top;
    if (nClientWidth > 0)
        *pnX = nX * BACK_BUFFER_WIDTH / nClientWidth;
    if (nClientHeight > 0)
        *pnY = nY * BACK_BUFFER_HEIGHT / nClientHeight;
}

static void OnLeftButtonDown(HWND hWnd, LPARAM lParam)
{
    // Each half is an unsigned 16-bit number: no sign extension.
    g_nMouseX = LOWORD(lParam);
    g_nMouseY = HIWORD(lParam);

    int nX = 0, nY = 0, nCol = 0, nRow = 0;
    ClientToBackBuffer(hWnd, g_nMouseX, g_nMouseY, &nX, &nY);
    if (HitTestLamp(nX, nY, &nCol, &nRow)) {
        ToggleBlock(nCol, nRow);
        g_nCount++;
    }
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        Cleanup();
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // Escape ends the loop only; the window and the graphics objects stay.
        if (wParam == VK_ESCAPE)
            PostQuitMessage(0);
        break;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(hWnd, lParam);
        break;
    case WM_RBUTTONDOWN:
        RestartBoard();
        break;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}
