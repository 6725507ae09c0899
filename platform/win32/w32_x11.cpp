// X11 beneath SDL: the X event behind each key and button, windows destroyed
// by another client, and X errors about windows that are already gone.
#include "w32_x11.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)

#include <X11/Xlib.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

struct W32XWindow {
    Window xwWindow;
    Uint32 nWindowId;
    bool bGone;         // the X window no longer exists
    bool bDestroyNoted; // its DestroyNotify has been seen
};

// Never shrinks: an X error or event can name a window long after SDL let it go.
std::vector<W32XWindow> g_aWindows;
bool g_bX11 = false;
XErrorHandler g_pfnPreviousHandler = nullptr;

// The X input event whose SDL event is still to come. SDL queues each X
// event (as SDL_SYSWMEVENT) just before the events it makes of it.
enum class W32Input { Nothing, Key, Button };
struct W32Pending {
    W32Input eKind = W32Input::Nothing;
    Window xwWindow = 0;
    int nX = 0;
    int nY = 0;
} g_pending;

W32XWindow* W32ByXid(XID xwWindow)
{
    for (W32XWindow& window : g_aWindows)
        if (window.xwWindow == xwWindow)
            return &window;
    return nullptr;
}

// A request about a window that has gone (destroyed by another client, or by
// us while a request of SDL's, on either of its connections, was still on
// its way) fails with BadWindow, or BadDrawable for drawing. Nothing can be
// done about it and nothing is wrong with us. Anything else is passed on.
int W32OnXError(Display* pDisplay, XErrorEvent* pError)
{
    if (pError->error_code == BadWindow || pError->error_code == BadDrawable) {
        if (W32XWindow* pWindow = W32ByXid(pError->resourceid)) {
            pWindow->bGone = true;
            return 0;
        }
    }
    return g_pfnPreviousHandler ? g_pfnPreviousHandler(pDisplay, pError) : 0;
}

}  // namespace

void W32X11Prepare()
{
    static bool bPrepared = false;
    if (bPrepared)
        return;
    bPrepared = true;
    g_pfnPreviousHandler = XSetErrorHandler(W32OnXError);
}

void W32X11Start()
{
    const char* pszDriver = SDL_GetCurrentVideoDriver();
    g_bX11 = pszDriver != nullptr && std::strcmp(pszDriver, "x11") == 0;
    if (g_bX11)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void W32X11Track(SDL_Window* pWindow)
{
    if (!g_bX11 || pWindow == nullptr)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
        try {
            g_aWindows.push_back({info.info.x11.window, SDL_GetWindowID(pWindow), false, false});
        } catch (const std::bad_alloc&) {
            // Untracked, the window still works; only an X error naming it once
            // it is gone is no longer known to be harmless.
        }
    }
}

Uint32 W32X11Note(const SDL_Event& ev)
{
    if (ev.type != SDL_SYSWMEVENT || ev.syswm.msg == nullptr || ev.syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& event = ev.syswm.msg->msg.x11.event;
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        g_pending = {W32Input::Key, event.xkey.window, 0, 0};
        return 0;
    case ButtonPress:
    case ButtonRelease:
        g_pending = {W32Input::Button, event.xbutton.window, event.xbutton.x, event.xbutton.y};
        return 0;
    case DestroyNotify: {
        // Reported to the window itself and to its parent; the first is enough.
        W32XWindow* pWindow = W32ByXid(event.xdestroywindow.window);
        if (pWindow == nullptr || pWindow->bDestroyNoted)
            return 0;
        pWindow->bDestroyNoted = true;
        pWindow->bGone = true;
        // A window SDL no longer has was destroyed by us.
        return SDL_GetWindowFromID(pWindow->nWindowId) ? pWindow->nWindowId : 0;
    }
    default:
        return 0;
    }
}

bool W32X11Gone(Uint32 nWindowId)
{
    for (const W32XWindow& window : g_aWindows)
        if (window.nWindowId == nWindowId)
            return window.bGone;
    return false;
}

void W32X11Route(SDL_Event* pEv)
{
    if (g_pending.eKind == W32Input::Nothing)
        return;
    const W32XWindow* pWindow = W32ByXid(g_pending.xwWindow);
    const Uint32 nWindowId = pWindow ? pWindow->nWindowId : 0;
    switch (pEv->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (g_pending.eKind != W32Input::Key)
            return;
        pEv->key.windowID = nWindowId;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (g_pending.eKind != W32Input::Button || pEv->button.which == SDL_TOUCH_MOUSEID)
            return;
        pEv->button.windowID = nWindowId;
        pEv->button.x = g_pending.nX;
        pEv->button.y = g_pending.nY;
        break;
    default:
        return;
    }
    g_pending.eKind = W32Input::Nothing;
}

#else  // no X11 in this SDL

void W32X11Prepare() {}
void W32X11Start() {}
void W32X11Track(SDL_Window*) {}
Uint32 W32X11Note(const SDL_Event&) { return 0; }
bool W32X11Gone(Uint32) { return false; }
void W32X11Route(SDL_Event*) {}

#endif
