// Touches made into clicks, as Windows promotes touch input to the mouse: a
// tap is a left click where the finger landed, a finger held still is a
// right click, and a touch that moves, or shares the screen with another
// finger, clicks nothing. SDL's own mouse events made from touches are
// dropped (w32_event.cpp), so each touch reaches the program once.
#include <algorithm>
#include <cmath>

#include "w32_internal.h"

namespace {

// Windows' press-and-hold: a finger kept still this long is a right click,
// given at once, without waiting for the lift.
constexpr Uint32 W32_TOUCH_HOLD_MS = 500;

// How far a finger may stray from where it landed and still click, in client
// pixels: the space the click lands in, whatever the display's density.
constexpr int W32_TOUCH_SLOP = 12;

// Fingers on the screen at once that are told apart; more are not counted,
// and no new touch starts while these are all down.
constexpr int W32_TOUCH_FINGERS = 10;

struct W32Finger {
    SDL_TouchID nTouch;
    SDL_FingerID nFinger;
    Uint32 nWindowId;
};

W32Finger g_aFingers[W32_TOUCH_FINGERS];
int g_nFingers = 0;

// The touch that may still become a click: its finger has been the only one
// on the screen since it went down, has stayed within the slop and has not
// yet been held long enough for the right click.
struct W32Candidate {
    bool bLive = false;
    SDL_TouchID nTouch = 0;
    SDL_FingerID nFinger = 0;
    Uint32 nWindowId = 0;
    POINT pt = {0, 0};  // client pixels where it went down
    Uint32 dwDown = 0;  // SDL ticks, the clock of event timestamps
} g_candidate;

W32Finger* W32FindFinger(SDL_TouchID nTouch, SDL_FingerID nFinger)
{
    for (int i = 0; i < g_nFingers; i++)
        if (g_aFingers[i].nTouch == nTouch && g_aFingers[i].nFinger == nFinger)
            return &g_aFingers[i];
    return nullptr;
}

void W32DropFinger(W32Finger* pFinger)
{
    *pFinger = g_aFingers[--g_nFingers];
}

// A finger that went down on a window since destroyed may never be reported
// lifted; it must not hold back every later touch.
void W32DropFingersOfGoneWindows()
{
    for (int i = g_nFingers - 1; i >= 0; i--)
        if (W32FindBySdlId(g_aFingers[i].nWindowId) == nullptr)
            W32DropFinger(&g_aFingers[i]);
}

// Touchpads report fingers on the pad, not on the window, and their driver
// already makes the clicks. A device SDL does not list (an event someone
// pushed) is taken for a screen.
bool W32IsScreen(SDL_TouchID nTouch)
{
    for (int i = 0, n = SDL_GetNumTouchDevices(); i < n; i++)
        if (SDL_GetTouchDevice(i) == nTouch)
            return SDL_GetTouchDeviceType(nTouch) == SDL_TOUCH_DEVICE_DIRECT;
    return true;
}

// The client pixel under a finger. SDL's backends normalise positions over
// the window's size, or over that less one; the whole part of the product
// is the pixel either way, once a margin of a few float steps undoes the
// rounding of the quotient, which leaves half of all pixels a hair short
// of their edge. (In windows over some 2000 pixels wide, the margin can
// move the last few of the second kind one to the right.)
LONG W32Pixel(float f, int nSize)
{
    const double d = std::floor((static_cast<double>(f) + 0x1p-22) * nSize);
    return d >= 0 ? static_cast<LONG>(std::min(d, static_cast<double>(std::max(nSize - 1, 0)))) : 0;
}

POINT W32ClientPoint(const W32Window* pWnd, float fX, float fY)
{
    int nWidth = 0, nHeight = 0;
    W32ClientSize(pWnd, &nWidth, &nHeight);
    return POINT{W32Pixel(fX, nWidth), W32Pixel(fY, nHeight)};
}

void W32Click(bool bRight, Uint32 dwTime)
{
    g_candidate.bLive = false;
    const W32Window* pWnd = W32FindBySdlId(g_candidate.nWindowId);
    if (pWnd != nullptr && !pWnd->bDestroying)
        W32PostClick(pWnd->hWnd, bRight, g_candidate.pt, dwTime);
}

bool W32IsCandidate(const SDL_TouchFingerEvent& finger)
{
    return g_candidate.bLive && g_candidate.nTouch == finger.touchId && g_candidate.nFinger == finger.fingerId;
}

}  // namespace

// Stamped with the moment the hold was complete.
void W32DeliverHold(Uint32 dwNow)
{
    const Uint32 dwDue = g_candidate.dwDown + W32_TOUCH_HOLD_MS;
    if (g_candidate.bLive && SDL_TICKS_PASSED(dwNow, dwDue))
        W32Click(true, dwDue);
}

void W32TouchEvent(const SDL_TouchFingerEvent& finger)
{
    // A mouse that SDL reports as a touch as well clicks through its own events.
    if (finger.touchId == SDL_MOUSE_TOUCHID || !W32IsScreen(finger.touchId))
        return;
    // Whatever happened after the hold was complete comes after its click.
    W32DeliverHold(finger.timestamp);
    switch (finger.type) {
    case SDL_FINGERDOWN: {
        // Any touch so far ends here: a second finger makes a gesture of
        // some other kind, never a click.
        g_candidate.bLive = false;
        // The same finger down again: its lift was lost.
        if (W32Finger* pFinger = W32FindFinger(finger.touchId, finger.fingerId))
            W32DropFinger(pFinger);
        W32DropFingersOfGoneWindows();
        // Only fingers on our windows count, as only they are reported lifted.
        const W32Window* pWnd = W32FindBySdlId(finger.windowID);
        if (pWnd == nullptr || pWnd->bDestroying)
            break;
        if (g_nFingers == 0)
            g_candidate = {true, finger.touchId, finger.fingerId, finger.windowID,
                           W32ClientPoint(pWnd, finger.x, finger.y), finger.timestamp};
        if (g_nFingers < W32_TOUCH_FINGERS)
            g_aFingers[g_nFingers++] = {finger.touchId, finger.fingerId, finger.windowID};
        break;
    }
    case SDL_FINGERMOTION:
        // A touch stays with the window it began on, wherever it moves.
        if (const W32Window* pWnd = W32FindBySdlId(g_candidate.nWindowId); pWnd && W32IsCandidate(finger)) {
            const POINT pt = W32ClientPoint(pWnd, finger.x, finger.y);
            const long long dx = pt.x - g_candidate.pt.x, dy = pt.y - g_candidate.pt.y;
            if (dx * dx + dy * dy > W32_TOUCH_SLOP * W32_TOUCH_SLOP)
                g_candidate.bLive = false;
        }
        break;
    case SDL_FINGERUP:
        if (W32IsCandidate(finger))
            W32Click(false, finger.timestamp);
        if (W32Finger* pFinger = W32FindFinger(finger.touchId, finger.fingerId))
            W32DropFinger(pFinger);
        break;
    default:
        break;
    }
}

bool W32TouchDeadline(std::chrono::steady_clock::time_point* ptDeadline)
{
    if (!g_candidate.bLive)
        return false;
    // SDL's ticks count whole milliseconds: counted from them, the moment
    // falls up to one late, never early, so the ticks have reached it then.
    const auto nLeft = static_cast<Sint32>(g_candidate.dwDown + W32_TOUCH_HOLD_MS - SDL_GetTicks());
    *ptDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<Sint32>(nLeft, 0));
    return true;
}

void W32ForgetTouches()
{
    g_nFingers = 0;
    g_candidate.bLive = false;
}
