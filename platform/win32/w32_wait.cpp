// The wait for the display's next tick, which input ends early.
#include <poll.h>

#include <SDL_syswm.h>

#include <cerrno>
#include <thread>

#include "w32_internal.h"
#include "w32_sdl.h"

namespace {

using Clock = std::chrono::steady_clock;

// Events that the program may answer with a new frame; pointer motion alone
// does not end the wait, so that a moving mouse cannot drive frames past the
// display's rate.
bool W32EndsWait(const SDL_Event& ev)
{
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_FINGERDOWN:  // may start a hold, which the next wait must time
    case SDL_FINGERUP:
    case SDL_WINDOWEVENT:
    case SDL_QUIT:
        return true;
    default:
        return false;
    }
}

#if defined(SDL_VIDEO_DRIVER_X11)
// On X11: a poll of the connection itself, to the nanosecond. SDL's own
// wait would read the connection once more before it sleeps and round the
// wait to milliseconds; this is what an idle frame costs. Anything arriving
// ends the wait: the message loop's next pass reads it.
bool W32WaitForX(Display* pDisplay, Clock::time_point tDeadline)
{
    // Events already read off the connection (while waiting for a reply) or
    // already in SDL's queue would not wake a poll.
    if (QLength(pDisplay) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
        return true;
    pollfd pfd{ConnectionNumber(pDisplay), POLLIN, 0};
    for (;;) {
        const auto left = tDeadline - Clock::now();
        if (left <= Clock::duration::zero())
            return false;
        const auto nNs = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec ts{static_cast<time_t>(nNs / 1000000000), static_cast<long>(nNs % 1000000000)};
        const int n = ppoll(&pfd, 1, &ts, nullptr);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            break;
    }
    std::this_thread::sleep_until(tDeadline);
    return false;
}
#endif

bool W32WaitUntil(HWND hWnd, Clock::time_point tDeadline)
{
    const W32Window* pWnd = W32Find(hWnd);
    // A hidden window gets no input, and SDL would wait for it by polling.
    if (pWnd == nullptr || pWnd->pWindow == nullptr || !pWnd->bVisible || pWnd->bMinimized) {
        std::this_thread::sleep_until(tDeadline);
        return false;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(pWnd->pWindow, &info) && info.subsystem == SDL_SYSWM_X11)
        return W32WaitForX(info.info.x11.display, tDeadline);
#endif
    // Elsewhere SDL waits, in whole milliseconds: rounded up, a wait ends at
    // most one late, and the presenter's ticks keep their places, so frames
    // keep the display's rate.
    for (;;) {
        const auto left = tDeadline - Clock::now();
        if (left <= Clock::duration::zero())
            return false;
        const auto nMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, static_cast<int>(nMs)) == 0)
            return false;
        W32TranslateEvent(ev);
        if (W32EndsWait(ev))
            return true;
    }
}

}  // namespace

bool W32WaitForInput(HWND hWnd, Clock::time_point tDeadline)
{
    // A touch held still becomes a right click at its moment, which no event
    // marks: the wait ends then, as for input.
    Clock::time_point tHold;
    if (W32TouchDeadline(&tHold) && tHold < tDeadline) {
        W32WaitUntil(hWnd, tHold);
        return true;
    }
    return W32WaitUntil(hWnd, tDeadline);
}

int W32StillTicks(int)
{
    // An idle game wakes twenty times a second, and a change shows at most
    // two ticks late.
    return 3;
}
