// The thread's message queue, SDL events turned into messages, and the
// default window procedure.
#include <cstdint>
#include <deque>
#include <new>

#include "w32_internal.h"
#include "w32_page.h"
#include "w32_sdl.h"
#include "w32_x11.h"

namespace {

struct W32Queued {
    MSG msg;
    Uint16 nMod;          // the keyboard's modifiers when the input happened
};

std::deque<W32Queued> g_queue;
bool g_bQuit = false;
int g_nQuitCode = 0;

// Input state as the events tell it, not as the devices are now: pushed and
// queued events must see the state of their own moment.
Uint16 g_nEventMod = 0;
Uint32 g_nButtons = 0;  // SDL_BUTTON masks
POINT g_ptCursor = {0, 0};
DWORD g_dwTime = 0;

// The modifiers that belonged to the last input message removed from the
// queue: TranslateMessage reads these, as GetKeyState would.
Uint16 g_nMessageMod = 0;

}  // namespace

// False when the queue has no room for it: an input message is then lost,
// and PostMessageA fails.
static bool W32Post(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, Uint16 nMod)
{
    W32Queued q;
    q.msg.hwnd = hWnd;
    q.msg.message = uMsg;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    q.msg.time = g_dwTime ? g_dwTime : SDL_GetTicks();
    q.msg.pt = g_ptCursor;
    q.nMod = nMod;
    try {
        g_queue.push_back(q);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void W32PurgeMessages(HWND hWnd)
{
    for (auto it = g_queue.begin(); it != g_queue.end();)
        it = it->msg.hwnd == hWnd ? g_queue.erase(it) : it + 1;
}

// ---- Keys

struct W32KeyName {
    SDL_Scancode nScancode;
    BYTE bVk;
    BYTE bScan;  // PC set 1, as lParam bits 16..23 carry it
    bool bExtended;
};

// Keys without a layout-dependent meaning, by physical position.
static const W32KeyName g_aKeys[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},  {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true}, {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},        {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},   {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},  {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},      {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},         {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},       {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},     {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},   {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false},          {SDL_SCANCODE_F2, VK_F2, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F3, 0x3D, false},          {SDL_SCANCODE_F4, VK_F4, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F5, 0x3F, false},          {SDL_SCANCODE_F6, VK_F6, 0x40, false},
    {SDL_SCANCODE_F7, VK_F7, 0x41, false},          {SDL_SCANCODE_F8, VK_F8, 0x42, false},
    {SDL_SCANCODE_F9, VK_F9, 0x43, false},          {SDL_SCANCODE_F10, VK_F10, 0x44, false},
    {SDL_SCANCODE_F11, VK_F11, 0x57, false},        {SDL_SCANCODE_F12, VK_F12, 0x58, false},
};

// Set 1 scan codes of the letter and digit keys, by their US position.
static const BYTE g_abLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
static const BYTE g_abDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// The virtual key of an SDL key; 0 for keys the layer does not name.
static BYTE W32VirtualKey(const SDL_Keysym& keysym, BYTE* pbScan, bool* pbExtended)
{
    *pbScan = 0;
    *pbExtended = false;
    // Letters and digits follow the layout, as their virtual keys do on Windows.
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
        const int n = keysym.sym - SDLK_a;
        *pbScan = g_abLetterScan[n];
        return static_cast<BYTE>('A' + n);
    }
    if (keysym.sym >= SDLK_0 && keysym.sym <= SDLK_9) {
        const int n = keysym.sym - SDLK_0;
        *pbScan = g_abDigitScan[n];
        return static_cast<BYTE>('0' + n);
    }
    for (const W32KeyName& key : g_aKeys)
        if (key.nScancode == keysym.scancode) {
            *pbScan = key.bScan;
            *pbExtended = key.bExtended;
            return key.bVk;
        }
    return 0;
}

// The character TranslateMessage makes of a key, 0 for none (US layout).
static char W32KeyChar(WPARAM wVk, Uint16 nMod)
{
    const bool bShift = (nMod & KMOD_SHIFT) != 0;
    const bool bCtrl = (nMod & KMOD_CTRL) != 0;
    if (wVk >= 'A' && wVk <= 'Z') {
        if (bCtrl)
            return static_cast<char>(wVk - 'A' + 1);
        const bool bUpper = bShift != ((nMod & KMOD_CAPS) != 0);
        return static_cast<char>(bUpper ? wVk : wVk - 'A' + 'a');
    }
    if (wVk >= '0' && wVk <= '9') {
        if (bCtrl)
            return 0;
        static const char szShifted[] = ")!@#$%^&*(";
        return bShift ? szShifted[wVk - '0'] : static_cast<char>(wVk);
    }
    switch (wVk) {
    case VK_ESCAPE:
        return 0x1B;
    case VK_RETURN:
        return bCtrl ? 0x0A : 0x0D;
    case VK_BACK:
        return bCtrl ? 0x7F : 0x08;
    case VK_TAB:
        return bCtrl ? 0 : 0x09;
    case VK_SPACE:
        return 0x20;
    default:
        return 0;
    }
}

static void W32KeyEvent(const SDL_KeyboardEvent& key)
{
    const bool bDown = key.type == SDL_KEYDOWN;
    g_nEventMod = key.keysym.mod;
    W32Window* pWnd = W32FindBySdlId(key.windowID);
    if (pWnd == nullptr || pWnd->bDestroying)
        return;
    BYTE bScan = 0;
    bool bExtended = false;
    const BYTE bVk = W32VirtualKey(key.keysym, &bScan, &bExtended);
    if (bVk == 0)
        return;
    // Alt makes a key a system key; so does F10 and Alt itself.
    const bool bAlt = (key.keysym.mod & KMOD_ALT) != 0 || bVk == VK_MENU;
    const bool bSys = bAlt || bVk == VK_F10;
    DWORD dwParam = 1 | (static_cast<DWORD>(bScan) << 16);
    if (bExtended)
        dwParam |= 1u << 24;
    if ((key.keysym.mod & KMOD_ALT) != 0)
        dwParam |= 1u << 29;
    if (!bDown || key.repeat)
        dwParam |= 1u << 30;  // the key was down before this message
    if (!bDown)
        dwParam |= 1u << 31;
    const UINT uMsg = bDown ? (bSys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (bSys ? WM_SYSKEYUP : WM_KEYUP);
    W32Post(pWnd->hWnd, uMsg, bVk, static_cast<LPARAM>(dwParam), key.keysym.mod);
}

// ---- Mouse

static WPARAM W32MouseKeys(Uint32 nButtons, Uint16 nMod)
{
    WPARAM wKeys = 0;
    if (nButtons & SDL_BUTTON_LMASK)
        wKeys |= MK_LBUTTON;
    if (nButtons & SDL_BUTTON_RMASK)
        wKeys |= MK_RBUTTON;
    if (nButtons & SDL_BUTTON_MMASK)
        wKeys |= MK_MBUTTON;
    if (nMod & KMOD_SHIFT)
        wKeys |= MK_SHIFT;
    if (nMod & KMOD_CTRL)
        wKeys |= MK_CONTROL;
    return wKeys;
}

static void W32NoteCursor(const W32Window* pWnd, int nX, int nY)
{
    int nLeft = 0, nTop = 0;
    if (pWnd && pWnd->pWindow)
        SDL_GetWindowPosition(pWnd->pWindow, &nLeft, &nTop);
    g_ptCursor.x = nLeft + nX;
    g_ptCursor.y = nTop + nY;
}

static void W32ButtonEvent(const SDL_MouseButtonEvent& button)
{
    // SDL's mouse made of a touch: the touch itself clicks (w32_touch.cpp).
    if (button.which == SDL_TOUCH_MOUSEID)
        return;
    const bool bDown = button.type == SDL_MOUSEBUTTONDOWN;
    const Uint32 nMask = SDL_BUTTON(button.button);
    if (bDown)
        g_nButtons |= nMask;
    else
        g_nButtons &= ~nMask;
    W32Window* pWnd = W32FindBySdlId(button.windowID);
    if (pWnd == nullptr || pWnd->bDestroying)
        return;
    UINT uMsg;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        uMsg = bDown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        uMsg = bDown ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        uMsg = bDown ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        return;
    }
    // Only a class that asks for them gets double clicks; for the others the
    // second press is one more press.
    if (bDown && button.clicks >= 2 && button.clicks % 2 == 0 && (pWnd->pClass->wc.style & CS_DBLCLKS)) {
        if (uMsg == WM_LBUTTONDOWN)
            uMsg = WM_LBUTTONDBLCLK;
        else if (uMsg == WM_RBUTTONDOWN)
            uMsg = WM_RBUTTONDBLCLK;
    }
    W32NoteCursor(pWnd, button.x, button.y);
    // MAKELPARAM keeps each half 16 bits wide; a reader sign-extends them
    // itself when it needs to (positions left of or above the client area).
    W32Post(pWnd->hWnd, uMsg, W32MouseKeys(g_nButtons, g_nEventMod), MAKELPARAM(button.x, button.y), g_nEventMod);
}

static void W32PostMove(const W32Window* pWnd, int nX, int nY)
{
    W32NoteCursor(pWnd, nX, nY);
    const WPARAM wKeys = W32MouseKeys(g_nButtons, g_nEventMod);
    const LPARAM lParam = MAKELPARAM(nX, nY);
    // As on Windows, moves that nobody has read yet merge into the latest one.
    if (!g_queue.empty() && g_queue.back().msg.message == WM_MOUSEMOVE && g_queue.back().msg.hwnd == pWnd->hWnd &&
        g_queue.back().msg.wParam == wKeys) {
        g_queue.back().msg.lParam = lParam;
        g_queue.back().msg.pt = g_ptCursor;
        return;
    }
    W32Post(pWnd->hWnd, WM_MOUSEMOVE, wKeys, lParam, g_nEventMod);
}

static void W32MotionEvent(const SDL_MouseMotionEvent& motion)
{
    W32Window* pWnd = W32FindBySdlId(motion.windowID);
    if (pWnd == nullptr || pWnd->bDestroying || motion.which == SDL_TOUCH_MOUSEID)
        return;
    W32PostMove(pWnd, motion.x, motion.y);
}

void W32PostClick(HWND hWnd, bool bRight, POINT pt, Uint32 dwTime)
{
    const W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr)
        return;
    g_dwTime = dwTime;
    W32PostMove(pWnd, pt.x, pt.y);
    const Uint32 nMask = bRight ? SDL_BUTTON_RMASK : SDL_BUTTON_LMASK;
    const LPARAM lParam = MAKELPARAM(pt.x, pt.y);
    W32Post(hWnd, bRight ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, W32MouseKeys(g_nButtons | nMask, g_nEventMod), lParam,
            g_nEventMod);
    W32Post(hWnd, bRight ? WM_RBUTTONUP : WM_LBUTTONUP, W32MouseKeys(g_nButtons & ~nMask, g_nEventMod), lParam,
            g_nEventMod);
}

// ---- Window events

static void W32WindowEvent(const SDL_WindowEvent& window)
{
    W32Window* pWnd = W32FindBySdlId(window.windowID);
    if (pWnd == nullptr || pWnd->bDestroying)
        return;
    const HWND hWnd = pWnd->hWnd;
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        // The close box: what the system menu's Close would send.
        W32Post(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0, g_nEventMod);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        pWnd->nEpoch++;
        pWnd->bNeedsPaint = pWnd->bVisible;
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN:
        pWnd->nEpoch++;
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        W32ForgetRefreshRate(pWnd);
        break;
    case SDL_WINDOWEVENT_MOVED: {
        W32ForgetRefreshRate(pWnd);
        int nX = 0, nY = 0;
        SDL_GetWindowPosition(pWnd->pWindow, &nX, &nY);
        SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(nX, nY));
        break;
    }
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        W32NoteResize(pWnd, pWnd->bMinimized ? SIZE_MINIMIZED : -1);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        W32NoteResize(pWnd, window.event == SDL_WINDOWEVENT_MINIMIZED   ? SIZE_MINIMIZED
                            : window.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED
                                                                        : SIZE_RESTORED);
        if ((pWnd = W32Find(hWnd)) != nullptr && window.event == SDL_WINDOWEVENT_RESTORED) {
            // Whatever was on screen before the window went away is gone.
            pWnd->nEpoch++;
            pWnd->bNeedsPaint = pWnd->bVisible;
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SendMessageA(hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
        if (W32Find(hWnd))
            SendMessageA(hWnd, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        SendMessageA(hWnd, WM_KILLFOCUS, 0, 0);
        if (W32Find(hWnd))
            SendMessageA(hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
        break;
    default:
        break;
    }
}

void W32TranslateEvent(const SDL_Event& ev)
{
    if (ev.common.timestamp)
        g_dwTime = ev.common.timestamp;
    switch (ev.type) {
    case SDL_SYSWMEVENT:
        // Another client destroying our window destroys it here too, as on
        // Windows: WM_DESTROY, then the handle goes.
        if (W32Window* pWnd = W32FindBySdlId(W32X11Note(ev)); pWnd && !pWnd->bDestroying)
            DestroyWindow(pWnd->hWnd);
        break;
    case SDL_QUIT:
        // A request to end the session (a signal, say): every window is asked to close.
        for (HWND hWnd = W32NextWindow(NULL); hWnd != NULL; hWnd = W32NextWindow(hWnd))
            W32Post(hWnd, WM_CLOSE, 0, 0, g_nEventMod);
        break;
    case SDL_WINDOWEVENT:
        W32WindowEvent(ev.window);
        break;
    case SDL_DISPLAYEVENT:
        W32ForgetRefreshRate(nullptr);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        W32KeyEvent(ev.key);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        W32ButtonEvent(ev.button);
        break;
    case SDL_MOUSEMOTION:
        W32MotionEvent(ev.motion);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        W32TouchEvent(ev.tfinger);
        break;
    default:
        break;
    }
}

// ---- The queue

static void W32Pump()
{
    if (!W32EnsureVideo())
        return;
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        W32X11Route(&ev);
        W32TranslateEvent(ev);
    }
    W32DeliverHold(SDL_GetTicks());
}

static bool W32Matches(const MSG& msg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    // (HWND)-1 asks for the thread's own messages, those without a window.
    if (hWnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
        if (msg.hwnd != NULL)
            return false;
    } else if (hWnd != NULL && msg.hwnd != hWnd) {
        return false;
    }
    if (wMsgFilterMin == 0 && wMsgFilterMax == 0)
        return true;
    return msg.message >= wMsgFilterMin && msg.message <= wMsgFilterMax;
}

// The first queued message that passes the filter, removed when bRemove says so.
static bool W32TakeQueued(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, bool bRemove)
{
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (!W32Matches(it->msg, hWnd, wMsgFilterMin, wMsgFilterMax))
            continue;
        *lpMsg = it->msg;
        if (bRemove) {
            g_nMessageMod = it->nMod;
            g_queue.erase(it);
        }
        return true;
    }
    return false;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (lpMsg == NULL)
        return FALSE;
    W32Pump();
    const bool bRemove = (wRemoveMsg & PM_REMOVE) != 0;

    // WM_QUIT is no posted message but a flag, made into one only when no
    // posted message is left to return, those posted after it included; it
    // comes whatever the filter says.
    if (W32TakeQueued(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, bRemove))
        return TRUE;
    if (g_bQuit) {
        *lpMsg = MSG{NULL, WM_QUIT, static_cast<WPARAM>(static_cast<LONG_PTR>(g_nQuitCode)), 0, SDL_GetTicks(),
                     g_ptCursor};
        if (bRemove)
            g_bQuit = false;
        return TRUE;
    }
    // WM_PAINT is made up when nothing else waits, for a window whose client
    // area is invalid; it stays due until the window procedure paints.
    for (HWND hPaint = W32NextWindow(NULL); hPaint != NULL; hPaint = W32NextWindow(hPaint)) {
        const W32Window* pWnd = W32Find(hPaint);
        if (pWnd->bVisible && pWnd->bNeedsPaint) {
            const MSG msgPaint{hPaint, WM_PAINT, 0, 0, SDL_GetTicks(), g_ptCursor};
            if (W32Matches(msgPaint, hWnd, wMsgFilterMin, wMsgFilterMax)) {
                *lpMsg = msgPaint;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (lpMsg == NULL || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    const char chChar = W32KeyChar(lpMsg->wParam, g_nMessageMod);
    if (chChar == 0)
        return FALSE;
    // The character goes to the front of what is still to come: it was typed
    // before anything that followed the key.
    W32Queued q;
    q.msg = *lpMsg;
    q.msg.message = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    q.msg.wParam = static_cast<BYTE>(chChar);
    q.nMod = g_nMessageMod;
    g_queue.push_front(q);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    if (lpMsg == NULL || lpMsg->hwnd == NULL)
        return 0;
    const W32Window* pWnd = W32Find(lpMsg->hwnd);
    if (pWnd == nullptr || pWnd->lpfnWndProc == nullptr)
        return 0;
    return pWnd->lpfnWndProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd != NULL && !IsWindow(hWnd)) {
        W32SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!W32Post(hWnd, Msg, wParam, lParam, g_nEventMod)) {
        W32SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->lpfnWndProc == nullptr) {
        W32SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return pWnd->lpfnWndProc(hWnd, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode)
{
    g_bQuit = true;
    g_nQuitCode = nExitCode;
}

// The class brush's colour; false when the class has none the layer knows.
static bool W32BrushColour(HBRUSH hBrush, Uint8* pbGrey)
{
    const ULONG_PTR n = reinterpret_cast<ULONG_PTR>(hBrush);
    const ULONG_PTR nStockBase = reinterpret_cast<ULONG_PTR>(GetStockObject(WHITE_BRUSH));
    static const Uint8 abGrey[] = {0xFF, 0xC0, 0x80, 0x40, 0x00};  // white, light grey, grey, dark grey, black
    if (hBrush == NULL || n < nStockBase || n >= nStockBase + sizeof abGrey)
        return false;
    *pbGrey = abGrey[n - nStockBase];
    return true;
}

static void W32DefaultPaint(HWND hWnd)
{
    W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr)
        return;
    pWnd->bNeedsPaint = false;
    Uint8 bGrey = 0;
    if (!pWnd->bVisible || W32PageShowsBackdrop() || !W32BrushColour(pWnd->pClass->wc.hbrBackground, &bGrey))
        return;
    if (SDL_Renderer* pRenderer = W32SdlRenderer(hWnd)) {
        SDL_SetRenderDrawColor(pRenderer, bGrey, bGrey, bGrey, 0xFF);
        SDL_RenderClear(pRenderer);
        SDL_RenderPresent(pRenderer);
    } else if (SDL_Surface* pSurface = W32SdlSurface(hWnd)) {
        SDL_FillRect(pSurface, nullptr, SDL_MapRGB(pSurface->format, bGrey, bGrey, bGrey));
        W32UpdateWindowSurface(pWnd->pWindow, nullptr, 0);
    } else {
        return;
    }
    pWnd->nEpoch++;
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
