// The thread's message queue: what is posted waits here for PeekMessageA,
// which first turns SDL's waiting events into messages.
#include <cstdint>
#include <deque>
#include <new>

#include "w32_internal.h"
#include "w32_x11.h"

namespace {

struct W32Queued {
    MSG msg;
    Uint16 nMod;          // the keyboard's modifiers when the input happened
};

std::deque<W32Queued> g_queue;
bool g_bQuit = false;
int g_nQuitCode = 0;

// The modifiers that belonged to the last input message removed from the
// queue: TranslateMessage reads these, as GetKeyState would.
Uint16 g_nMessageMod = 0;

}  // namespace

bool W32Post(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, Uint16 nMod)
{
    W32Queued q;
    q.msg.hwnd = hWnd;
    q.msg.message = uMsg;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    q.msg.time = W32InputNow().dwTime ? W32InputNow().dwTime : SDL_GetTicks();
    q.msg.pt = W32InputNow().ptCursor;
    q.nMod = nMod;
    try {
        g_queue.push_back(q);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void W32PostMouseMove(HWND hWnd, WPARAM wKeys, LPARAM lParam, Uint16 nMod)
{
    // As on Windows, moves that nobody has read yet merge into the latest one.
    if (!g_queue.empty() && g_queue.back().msg.message == WM_MOUSEMOVE && g_queue.back().msg.hwnd == hWnd &&
        g_queue.back().msg.wParam == wKeys) {
        g_queue.back().msg.lParam = lParam;
        g_queue.back().msg.pt = W32InputNow().ptCursor;
        return;
    }
    W32Post(hWnd, WM_MOUSEMOVE, wKeys, lParam, nMod);
}

void W32PurgeMessages(HWND hWnd)
{
    for (auto it = g_queue.begin(); it != g_queue.end();)
        it = it->msg.hwnd == hWnd ? g_queue.erase(it) : it + 1;
}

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
                     W32InputNow().ptCursor};
        if (bRemove)
            g_bQuit = false;
        return TRUE;
    }
    // WM_PAINT is made up when nothing else waits, for a window whose client
    // area is invalid; it stays due until the window procedure paints.
    for (HWND hPaint = W32NextWindow(NULL); hPaint != NULL; hPaint = W32NextWindow(hPaint)) {
        const W32Window* pWnd = W32Find(hPaint);
        if (pWnd->bVisible && pWnd->bNeedsPaint) {
            const MSG msgPaint{hPaint, WM_PAINT, 0, 0, SDL_GetTicks(), W32InputNow().ptCursor};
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
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!W32Post(hWnd, Msg, wParam, lParam, W32InputNow().nMod)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return pWnd->lpfnWndProc(hWnd, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode)
{
    g_bQuit = true;
    g_nQuitCode = nExitCode;
}
