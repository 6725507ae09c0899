// The wait between frames: until input or a change to the window arrives, or
// until the presenter's next display tick when it has one.
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <SDL_syswm.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "w32_internal.h"
#include "w32_sdl.h"

namespace {

using Clock = std::chrono::steady_clock;

// Events that the program may answer with a new frame, or that may leave the
// screen showing something else than the frame last shown (a window event, a
// display's change, a renderer's lost textures). Pointer motion alone does not
// end the wait, so that a moving mouse cannot drive frames past the display's
// rate.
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
    case SDL_DISPLAYEVENT:
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
    case SDL_QUIT:
        return true;
    default:
        return false;
    }
}

// What is left until the deadline, as a timespec; never negative.
timespec W32Left(Clock::time_point tDeadline)
{
    const auto left = std::max(tDeadline - Clock::now(), Clock::duration::zero());
    const auto nNs = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return {static_cast<time_t>(nNs / 1000000000), static_cast<long>(nNs % 1000000000)};
}

// Where nothing can end a wait early: until the deadline, or without one a
// tenth of a second, so that a failing wait never spins.
void W32SleepUntil(std::optional<Clock::time_point> tDeadline)
{
    std::this_thread::sleep_until(tDeadline.value_or(Clock::now() + std::chrono::milliseconds(100)));
}

#if defined(SDL_VIDEO_DRIVER_X11)
// On X11: a poll of the connection itself, to the nanosecond. SDL's own
// wait would read the connection once more before it sleeps and round the
// wait to milliseconds; this is what an idle frame costs. Anything arriving
// ends the wait: the message loop's next pass reads it. Exposure, a resize,
// a display's change and another client's destroying the window all arrive
// as X events, so nothing else needs a wake-up.
bool W32WaitForX(Display* pDisplay, std::optional<Clock::time_point> tDeadline)
{
    // A wait without end must not miss a signal that SDL turns into a quit
    // event (SIGTERM, SIGINT): they stay blocked from SDL's pump, which sends
    // the event of one already caught, until the poll, which takes them again.
    sigset_t setQuit, setBefore;
    sigemptyset(&setQuit);
    sigaddset(&setQuit, SIGTERM);
    sigaddset(&setQuit, SIGINT);
    if (!tDeadline) {
        pthread_sigmask(SIG_BLOCK, &setQuit, &setBefore);
        SDL_PumpEvents();
    }
    // Events already read off the connection (while waiting for a reply) or
    // already in SDL's queue would not wake a poll.
    bool bArrived = QLength(pDisplay) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    bool bFailed = false;
    pollfd pfd{ConnectionNumber(pDisplay), POLLIN, 0};
    while (!bArrived && !bFailed) {
        timespec ts{};
        if (tDeadline) {
            ts = W32Left(*tDeadline);
            if (ts.tv_sec == 0 && ts.tv_nsec == 0)
                break;
        }
        const int n = ppoll(&pfd, 1, tDeadline ? &ts : nullptr, tDeadline ? nullptr : &setBefore);
        // A signal ends the wait too: SDL's next pump makes its event.
        bArrived = n > 0 || (n < 0 && errno == EINTR);
        bFailed = n < 0 && errno != EINTR;
    }
    if (!tDeadline)
        pthread_sigmask(SIG_SETMASK, &setBefore, nullptr);
    if (bFailed)
        W32SleepUntil(tDeadline);  // the connection cannot be polled
    return bArrived;
}
#endif

bool W32WaitUntil(HWND hWnd, std::optional<Clock::time_point> tDeadline)
{
    const W32Window* pWnd = W32Find(hWnd);
    if (pWnd == nullptr || pWnd->pWindow == nullptr) {
        W32SleepUntil(tDeadline);  // nothing can arrive for no window
        return false;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(pWnd->pWindow, &info) && info.subsystem == SDL_SYSWM_X11)
        return W32WaitForX(info.info.x11.display, tDeadline);
#endif
    // A window the program has not shown gets no input, and SDL may wait for
    // it by polling.
    if (!pWnd->bVisible) {
        W32SleepUntil(tDeadline);
        return false;
    }
    // Elsewhere SDL waits (Wayland's driver on its display's connection), in
    // whole milliseconds: rounded up, a wait ends at most one late, and the
    // presenter's ticks keep their places, so frames keep the display's rate.
    for (;;) {
        int nMs = -1;
        if (tDeadline) {
            const auto left = *tDeadline - Clock::now();
            if (left <= Clock::duration::zero())
                return false;
            nMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, nMs) == 0) {
            if (!tDeadline)
                W32SleepUntil(tDeadline);  // an error, which waiting again at once would only repeat
            return false;
        }
        W32TranslateEvent(ev);
        if (W32EndsWait(ev))
            return true;
    }
}

}  // namespace

bool W32WaitForInput(HWND hWnd, std::optional<Clock::time_point> tDeadline)
{
    // A touch held still becomes a right click at its moment, which no event
    // marks: the wait ends then, as for input.
    Clock::time_point tHold;
    if (W32TouchDeadline(&tHold) && (!tDeadline || tHold < *tDeadline)) {
        W32WaitUntil(hWnd, tHold);
        return true;
    }
    return W32WaitUntil(hWnd, tDeadline);
}
