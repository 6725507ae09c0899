// Windows: each window of ours is one SDL window, its handle a key of ours.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "text.h"
#include "w32_internal.h"
#include "w32_log.h"
#include "w32_page.h"
#include "w32_sdl.h"
#include "w32_wayland.h"
#include "w32_x11.h"

static std::map<HWND, std::unique_ptr<W32Window>> g_mapWindows;
static ULONG_PTR g_nNextHandle = 0x00020000;  // handles are never reused, so a stale one stays invalid

W32Window* W32Find(HWND hWnd)
{
    auto it = g_mapWindows.find(hWnd);
    return it == g_mapWindows.end() ? nullptr : it->second.get();
}

W32Window* W32FindBySdlId(Uint32 nWindowId)
{
    for (auto& [hWnd, pWnd] : g_mapWindows)
        if (pWnd->pWindow && SDL_GetWindowID(pWnd->pWindow) == nWindowId)
            return pWnd.get();
    return nullptr;
}

HWND W32NextWindow(HWND hAfter)
{
    // Handles grow with each window, so the map's order is creation order.
    for (auto it = g_mapWindows.upper_bound(hAfter); it != g_mapWindows.end(); ++it)
        if (!it->second->bDestroying)
            return it->first;
    return NULL;
}

// Takes the handle out of every table and frees what SDL holds for it.
static void W32Release(HWND hWnd)
{
    auto it = g_mapWindows.find(hWnd);
    if (it == g_mapWindows.end())
        return;
    W32Window* pWnd = it->second.get();
    if (pWnd->pRenderer)
        SDL_DestroyRenderer(pWnd->pRenderer);
    if (pWnd->pWindow) {
        W32WaylandForget(pWnd->pWindow);
        SDL_DestroyWindow(pWnd->pWindow);
    }
    if (pWnd->pClass)
        pWnd->pClass->nWindows--;
    W32PurgeMessages(hWnd);
    g_mapWindows.erase(it);
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam)
{
    W32Class* pClass = W32FindClass(lpClassName);
    if (pClass == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return NULL;
    }
    if (hWndParent != NULL && !IsWindow(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return NULL;
    }
    if ((dwStyle & WS_CHILD) && hWndParent == NULL) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return NULL;
    }
    // Every window is a top-level SDL window of its own: one inside another,
    // one owned by another, or one with a menu bar, Windows would make, but
    // the layer cannot.
    static bool bLoggedChild = false, bLoggedMenu = false;
    if ((dwStyle & WS_CHILD) || (hWndParent != NULL && hWndParent != W32_DESKTOP)) {
        W32LogOnce(&bLoggedChild, "child and owned windows are not supported");
        SetLastError(ERROR_NOT_SUPPORTED);
        return NULL;
    }
    if (hMenu != NULL) {
        W32LogOnce(&bLoggedMenu, "windows cannot have menus");
        SetLastError(ERROR_NOT_SUPPORTED);
        return NULL;
    }
    if (!W32EnsureVideo())
        return NULL;

    if (X == CW_USEDEFAULT) {
        X = static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
        Y = static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    }
    if (nWidth == CW_USEDEFAULT) {
        nWidth = 640;
        nHeight = 480;
    }
    nWidth = std::max(nWidth, 1);
    nHeight = std::max(nHeight, 1);

    // Everything that needs memory comes before the SDL window, which then
    // has nothing left to fail after it.
    std::string sTitle;
    W32Window* pWnd = nullptr;
    const HWND hWnd = reinterpret_cast<HWND>(g_nNextHandle);
    try {
        sTitle = TxtUtf8(lpWindowName ? TxtDecodeAnsi(lpWindowName) : std::u32string());
        pWnd = g_mapWindows.emplace(hWnd, std::make_unique<W32Window>()).first->second.get();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    // The outer size is given; until the window manager reports a frame, the
    // client area is all of it.
    SDL_Window* pWindow =
        SDL_CreateWindow(sTitle.c_str(), X, Y, nWidth, nHeight,
                         W32PageWindowFlags(SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (pWindow == nullptr) {
        std::fprintf(stderr, "win32: SDL_CreateWindow failed: %s\n", SDL_GetError());
        g_mapWindows.erase(hWnd);
        return NULL;
    }
    // A window nobody can see would leave the program running unseen, as
    // without a display.
    if (!W32CanDraw(pWindow)) {
        std::fprintf(stderr, "win32: windows cannot be drawn on this display: %s\n", SDL_GetError());
        W32WaylandForget(pWindow);
        SDL_DestroyWindow(pWindow);
        g_mapWindows.erase(hWnd);
        return NULL;
    }
    W32X11Track(pWindow);

    g_nNextHandle += 4;
    pWnd->hWnd = hWnd;
    pWnd->pClass = pClass;
    pWnd->lpfnWndProc = pClass->wc.lpfnWndProc;
    pWnd->pWindow = pWindow;
    pWnd->dwStyle = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
    pClass->nWindows++;

    CREATESTRUCTA cs;
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.cy = nHeight;
    cs.cx = nWidth;
    cs.y = Y;
    cs.x = X;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;

    // As on Windows: WM_NCCREATE returning FALSE or WM_CREATE returning -1
    // aborts the creation, and the window is destroyed again.
    if (!SendMessageA(hWnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (W32Find(hWnd)) {
            SendMessageA(hWnd, WM_NCDESTROY, 0, 0);
            W32Release(hWnd);
        }
        return NULL;
    }
    if (SendMessageA(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hWnd);
        return NULL;
    }
    if (W32Find(hWnd) == nullptr)
        return NULL;
    W32NoteResize(W32Find(hWnd));
    if (W32Window* pLive = W32Find(hWnd)) {
        int nX = 0, nY = 0;
        SDL_GetWindowPosition(pLive->pWindow, &nX, &nY);
        SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(nX, nY));
    }
    if ((dwStyle & WS_VISIBLE) && W32Find(hWnd))
        ShowWindow(hWnd, SW_SHOW);
    return W32Find(hWnd) ? hWnd : NULL;
}

HWND WINAPI GetDesktopWindow(void)
{
    return W32_DESKTOP;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->bDestroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const BOOL bWasVisible = pWnd->bVisible ? TRUE : FALSE;
    // No start-up information on this system: the default show state is normal.
    if (nCmdShow == SW_SHOWDEFAULT)
        nCmdShow = SW_SHOWNORMAL;

    if (nCmdShow == SW_HIDE) {
        if (pWnd->bVisible) {
            SendMessageA(hWnd, WM_SHOWWINDOW, FALSE, 0);
            if ((pWnd = W32Find(hWnd)) == nullptr)
                return bWasVisible;
            SDL_HideWindow(pWnd->pWindow);
            W32WaylandHidden(pWnd->pWindow);
            pWnd->bVisible = false;
            pWnd->dwStyle &= ~static_cast<DWORD>(WS_VISIBLE);
            W32BumpEpoch(pWnd);
        }
        return bWasVisible;
    }

    RECT rectOuter;
    GetWindowRect(hWnd, &rectOuter);
    if (!pWnd->bVisible) {
        SendMessageA(hWnd, WM_SHOWWINDOW, TRUE, 0);
        if ((pWnd = W32Find(hWnd)) == nullptr)
            return bWasVisible;
    }
    switch (nCmdShow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SDL_ShowWindow(pWnd->pWindow);
        SDL_MinimizeWindow(pWnd->pWindow);
        break;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(pWnd->pWindow);
        SDL_MaximizeWindow(pWnd->pWindow);
        break;
    case SW_RESTORE:
        SDL_ShowWindow(pWnd->pWindow);
        SDL_RestoreWindow(pWnd->pWindow);
        break;
    default:
        SDL_ShowWindow(pWnd->pWindow);
        break;
    }
    const bool bFirstShow = !pWnd->bVisible;
    pWnd->bVisible = true;
    pWnd->dwStyle |= WS_VISIBLE;
    W32BumpEpoch(pWnd);
    if (bFirstShow) {
        W32FitInsideFrame(pWnd, rectOuter.left, rectOuter.top, rectOuter.right - rectOuter.left,
                          rectOuter.bottom - rectOuter.top);
        pWnd->bNeedsPaint = true;
        if (nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWMINNOACTIVE) {
            SendMessageA(hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
            if (W32Find(hWnd))
                SendMessageA(hWnd, WM_SETFOCUS, 0, 0);
        }
        // Showing always reports the size, even an unchanged one.
        if ((pWnd = W32Find(hWnd)) != nullptr)
            pWnd->nSentWidth = -1;
    }
    if ((pWnd = W32Find(hWnd)) != nullptr)
        W32NoteResize(pWnd);
    return bWasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->bDestroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (pWnd->bVisible && pWnd->bNeedsPaint)
        SendMessageA(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (pWnd->bDestroying)
        return TRUE;  // already on its way out: the window procedure called us again
    pWnd->bDestroying = true;
    if (pWnd->bVisible) {
        // A window another client destroyed cannot be hidden; SDL would wait
        // for an unmap that never comes.
        if (!W32X11Gone(SDL_GetWindowID(pWnd->pWindow)))
            SDL_HideWindow(pWnd->pWindow);
        pWnd->bVisible = false;
    }
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    SendMessageA(hWnd, WM_NCDESTROY, 0, 0);
    W32Release(hWnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    if (hWnd == W32_DESKTOP)
        return TRUE;
    const W32Window* pWnd = W32Find(hWnd);
    return pWnd != nullptr && !pWnd->bDestroying;
}

void W32Shutdown()
{
    // Process exit on Windows sends no messages; the windows simply go.
    while (!g_mapWindows.empty()) {
        const HWND hWnd = g_mapWindows.begin()->first;
        W32Release(hWnd);
    }
    W32ForgetClasses();
    W32StopVideo();
}

SDL_Window* W32SdlWindow(HWND hWnd)
{
    const W32Window* pWnd = W32Find(hWnd);
    return pWnd && !pWnd->bDestroying ? pWnd->pWindow : nullptr;
}
