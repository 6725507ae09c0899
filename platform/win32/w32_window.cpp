// Window classes and windows: each window of ours is one SDL window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "text.h"
#include "w32_internal.h"
#include "w32_page.h"
#include "w32_sdl.h"
#include "w32_wayland.h"
#include "w32_x11.h"

static bool g_bVideo = false;
static std::map<std::string, std::unique_ptr<W32Class>> g_mapClasses;  // key: lower-case name
static std::map<HWND, std::unique_ptr<W32Window>> g_mapWindows;
static ULONG_PTR g_nNextHandle = 0x00020000;  // handles are never reused, so a stale one stays invalid
static ATOM g_nNextAtom = 0xC000;             // the range Windows gives registered classes

bool W32EnsureVideo()
{
    if (g_bVideo)
        return true;
    // The layer decides when windows close: the last one closing is a WM_CLOSE,
    // not a quit request.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A press that gives a window the focus is delivered, as on Windows;
    // SDL's X11 driver would drop any press within 10 ms of a FocusIn.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Window surfaces (the message box, windows without a GPU) are plain
    // memory shown through the display's own framebuffer; backing them with a
    // GL renderer would load a GL stack just to copy pixels. SDL's Wayland
    // driver has no other kind, so there the layer brings its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The desktop matches windows to the program's launcher by this name:
    // Wayland's app id, X11's WM_CLASS. A user's choice stands.
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", W32_APP_ID, 0);
    setenv("SDL_VIDEO_X11_WMCLASS", W32_APP_ID, 0);
    W32X11Prepare();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "win32: SDL video is not available: %s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a game
    // running where nobody can see it is no use. Asked for by name (tests,
    // SDL_VIDEODRIVER), they are fine.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && W32VideoIsUnseen()) {
        std::fprintf(stderr, "win32: there is no display to open windows on (is DISPLAY or WAYLAND_DISPLAY set?)\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Characters come from TranslateMessage, not from the input method.
    SDL_StopTextInput();
    W32X11Start();
    W32PageStart();
    g_bVideo = true;
    return true;
}

bool W32VideoIsUnseen()
{
    const char* pszDriver = SDL_GetCurrentVideoDriver();
    return pszDriver == nullptr || std::strcmp(pszDriver, "offscreen") == 0 || std::strcmp(pszDriver, "dummy") == 0;
}

static std::string W32ClassKey(LPCSTR lpszName)
{
    // Class names compare without regard to case.
    std::string sKey(lpszName);
    for (char& c : sKey)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return sKey;
}

static W32Class* W32FindClass(LPCSTR lpszName)
{
    if (lpszName == NULL)
        return nullptr;
    if (IS_INTRESOURCE(lpszName)) {
        // An atom from RegisterClassExA in place of the name.
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(lpszName));
        for (auto& [sKey, pClass] : g_mapClasses)
            if (pClass->atom == atom)
                return pClass.get();
        return nullptr;
    }
    // Compared in place rather than through a key made for the search, which
    // would need memory.
    for (auto& [sKey, pClass] : g_mapClasses) {
        std::size_t i = 0;
        while (i < sKey.size() && lpszName[i] != '\0' &&
               sKey[i] == (lpszName[i] >= 'A' && lpszName[i] <= 'Z' ? lpszName[i] - 'A' + 'a' : lpszName[i]))
            i++;
        if (i == sKey.size() && lpszName[i] == '\0')
            return pClass.get();
    }
    return nullptr;
}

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

static unsigned W32Bump(W32Window* pWnd)
{
    return ++pWnd->nEpoch;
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
    W32Bump(pWnd);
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

// ---- Classes

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx)
{
    if (lpwcx == NULL || lpwcx->cbSize != sizeof(WNDCLASSEXA) || lpwcx->lpfnWndProc == NULL ||
        lpwcx->lpszClassName == NULL || IS_INTRESOURCE(lpwcx->lpszClassName) || lpwcx->lpszClassName[0] == '\0') {
        W32SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        const std::string sKey = W32ClassKey(lpwcx->lpszClassName);
        if (g_mapClasses.count(sKey)) {
            W32SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
        auto pClass = std::make_unique<W32Class>();
        pClass->wc = *lpwcx;
        pClass->sName = lpwcx->lpszClassName;
        pClass->wc.lpszClassName = pClass->sName.c_str();
        pClass->wc.lpszMenuName = NULL;  // menus are not supported; the name would dangle
        pClass->atom = g_nNextAtom;
        const ATOM atom = pClass->atom;
        g_mapClasses.emplace(sKey, std::move(pClass));
        g_nNextAtom++;
        return atom;
    } catch (const std::bad_alloc&) {
        W32SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance)
{
    W32Class* pClass = W32FindClass(lpClassName);
    if (pClass == nullptr || (hInstance != NULL && pClass->wc.hInstance != hInstance)) {
        W32SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (pClass->nWindows > 0) {
        W32SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Found by its atom or its name, the class is erased by identity, which
    // needs no key made.
    for (auto it = g_mapClasses.begin(); it != g_mapClasses.end(); ++it)
        if (it->second.get() == pClass) {
            g_mapClasses.erase(it);
            break;
        }
    return TRUE;
}

// ---- Windows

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
        W32SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return NULL;
    }
    // Child windows are not supported: only the desktop (or none) may be the parent.
    if (hWndParent != NULL && hWndParent != W32_DESKTOP) {
        W32SetLastError(ERROR_INVALID_WINDOW_HANDLE);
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
        W32SetLastError(ERROR_NOT_ENOUGH_MEMORY);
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

// Once the window manager has framed a shown window, shrinks the SDL window
// (the client area) so that the frame keeps the outer rectangle it was given.
// A page sizes its window itself.
static void W32FitInsideFrame(W32Window* pWnd, int nOuterX, int nOuterY, int nOuterWidth, int nOuterHeight)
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

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->bDestroying) {
        W32SetLastError(ERROR_INVALID_WINDOW_HANDLE);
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
            W32Bump(pWnd);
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
    W32Bump(pWnd);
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
        W32SetLastError(ERROR_INVALID_WINDOW_HANDLE);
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
        W32SetLastError(ERROR_INVALID_WINDOW_HANDLE);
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
        W32SetLastError(ERROR_INVALID_PARAMETER);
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
        W32SetLastError(ERROR_INVALID_WINDOW_HANDLE);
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
        W32SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hWnd == W32_DESKTOP)
        return W32DesktopRect(lpRect) ? TRUE : FALSE;
    const W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr) {
        W32SetLastError(ERROR_INVALID_WINDOW_HANDLE);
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
        W32SetLastError(ERROR_INVALID_WINDOW_HANDLE);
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
        W32Bump(pWnd);
        if (bRepaint && pWnd->bVisible)
            pWnd->bNeedsPaint = true;
    }
    return TRUE;
}

void W32Shutdown()
{
    // Process exit on Windows sends no messages; the windows simply go.
    while (!g_mapWindows.empty()) {
        const HWND hWnd = g_mapWindows.begin()->first;
        W32Release(hWnd);
    }
    g_mapClasses.clear();
    if (g_bVideo) {
        W32WaylandStop();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_bVideo = false;
    }
    SDL_Quit();
}

// ---- The seam for the Direct3D layer

SDL_Window* W32SdlWindow(HWND hWnd)
{
    const W32Window* pWnd = W32Find(hWnd);
    return pWnd && !pWnd->bDestroying ? pWnd->pWindow : nullptr;
}

unsigned W32ScreenEpoch(HWND hWnd)
{
    const W32Window* pWnd = W32Find(hWnd);
    return pWnd ? pWnd->nEpoch : 0;
}
