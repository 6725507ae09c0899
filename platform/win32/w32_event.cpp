// SDL events turned into the messages Windows would post or send: keys,
// the mouse, and the window's own changes.
#include "w32_internal.h"
#include "w32_x11.h"

namespace {

W32InputState g_input;  // as of the latest event translated

}  // namespace

const W32InputState& W32InputNow()
{
    return g_input;
}

// ---- Keys

struct W32KeyName {
    SDL_Scancode nScancode;
    BYTE byVk;
    BYTE byScan;  // PC set 1, as lParam bits 16..23 carry it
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
static const BYTE g_abyLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
static const BYTE g_abyDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// The virtual key of an SDL key; 0 for keys the layer does not name.
static BYTE W32VirtualKey(const SDL_Keysym& keysym, BYTE* pbyScan, bool* pbExtended)
{
    *pbyScan = 0;
    *pbExtended = false;
    // Letters and digits follow the layout, as their virtual keys do on Windows.
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
        const int n = keysym.sym - SDLK_a;
        *pbyScan = g_abyLetterScan[n];
        return static_cast<BYTE>('A' + n);
    }
    if (keysym.sym >= SDLK_0 && keysym.sym <= SDLK_9) {
        const int n = keysym.sym - SDLK_0;
        *pbyScan = g_abyDigitScan[n];
        return static_cast<BYTE>('0' + n);
    }
    for (const W32KeyName& key : g_aKeys)
        if (key.nScancode == keysym.scancode) {
            *pbyScan = key.byScan;
            *pbExtended = key.bExtended;
            return key.byVk;
        }
    return 0;
}

char W32KeyChar(WPARAM wVk, Uint16 nMod)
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
    g_input.nMod = key.keysym.mod;
    W32Window* pWnd = W32FindBySdlId(key.windowID);
    if (pWnd == nullptr || pWnd->bDestroying)
        return;
    BYTE byScan = 0;
    bool bExtended = false;
    const BYTE byVk = W32VirtualKey(key.keysym, &byScan, &bExtended);
    if (byVk == 0)
        return;
    // Alt makes a key a system key; so does F10 and Alt itself.
    const bool bAlt = (key.keysym.mod & KMOD_ALT) != 0 || byVk == VK_MENU;
    const bool bSys = bAlt || byVk == VK_F10;
    DWORD dwParam = 1 | (static_cast<DWORD>(byScan) << 16);
    if (bExtended)
        dwParam |= 1u << 24;
    if ((key.keysym.mod & KMOD_ALT) != 0)
        dwParam |= 1u << 29;
    if (!bDown || key.repeat)
        dwParam |= 1u << 30;  // the key was down before this message
    if (!bDown)
        dwParam |= 1u << 31;
    const UINT uMsg = bDown ? (bSys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (bSys ? WM_SYSKEYUP : WM_KEYUP);
    W32Post(pWnd->hWnd, uMsg, byVk, static_cast<LPARAM>(dwParam), key.keysym.mod);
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
    g_input.ptCursor.x = nLeft + nX;
    g_input.ptCursor.y = nTop + nY;
}

static void W32ButtonEvent(const SDL_MouseButtonEvent& button)
{
    // SDL's mouse made of a touch: the touch itself clicks (w32_touch.cpp).
    if (button.which == SDL_TOUCH_MOUSEID)
        return;
    const bool bDown = button.type == SDL_MOUSEBUTTONDOWN;
    const Uint32 nMask = SDL_BUTTON(button.button);
    if (bDown)
        g_input.nButtons |= nMask;
    else
        g_input.nButtons &= ~nMask;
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
    W32Post(pWnd->hWnd, uMsg, W32MouseKeys(g_input.nButtons, g_input.nMod), MAKELPARAM(button.x, button.y),
            g_input.nMod);
}

static void W32PostMove(const W32Window* pWnd, int nX, int nY)
{
    W32NoteCursor(pWnd, nX, nY);
    W32PostMouseMove(pWnd->hWnd, W32MouseKeys(g_input.nButtons, g_input.nMod), MAKELPARAM(nX, nY), g_input.nMod);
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
    g_input.dwTime = dwTime;
    W32PostMove(pWnd, pt.x, pt.y);
    const Uint32 nMask = bRight ? SDL_BUTTON_RMASK : SDL_BUTTON_LMASK;
    const LPARAM lParam = MAKELPARAM(pt.x, pt.y);
    W32Post(hWnd, bRight ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, W32MouseKeys(g_input.nButtons | nMask, g_input.nMod),
            lParam, g_input.nMod);
    W32Post(hWnd, bRight ? WM_RBUTTONUP : WM_LBUTTONUP, W32MouseKeys(g_input.nButtons & ~nMask, g_input.nMod),
            lParam, g_input.nMod);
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
        W32Post(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0, g_input.nMod);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        W32BumpEpoch(pWnd);
        pWnd->bNeedsPaint = pWnd->bVisible;
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN:
        W32BumpEpoch(pWnd);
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
            W32BumpEpoch(pWnd);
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
        g_input.dwTime = ev.common.timestamp;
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
            W32Post(hWnd, WM_CLOSE, 0, 0, g_input.nMod);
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
