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
#include "w32_wayland.h"

namespace {

using Clock = std::chrono::steady_clock;

// Events that the program may answer with a new frame, or that may leave the
// screen showing something else than the frame last shown (a window event, a
// display's change, a renderer's lost textures), by ranges of types.
constexpr SDL_EventType W32_ENDS_WAIT[][2] = {
    {SDL_QUIT, SDL_QUIT},
    {SDL_DISPLAYEVENT, SDL_DISPLAYEVENT},
    {SDL_WINDOWEVENT, SDL_WINDOWEVENT},
    {SDL_KEYDOWN, SDL_KEYUP},
    {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP},
    {SDL_FINGERDOWN, SDL_FINGERUP},  // a press may start a hold, which the next wait must time
    {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET},
};

// SDL's queue holds an event that ends the wait. It is looked at, never
// taken: the program's next PeekMessageA turns it into messages, so that no
// window message reaches a window procedure from inside Present.
bool W32QueueEndsWait()
{
    for (const auto& aeRange : W32_ENDS_WAIT)
        if (SDL_HasEvents(aeRange[0], aeRange[1]))
            return true;
    return false;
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

// Until the display's connection has something to read, or until tUntil:
// SDL's next pump reads it. Where the connection cannot be polled, until
// tUntil.
void W32WaitForConnection(SDL_Window* pWindow, Clock::time_point tUntil)
{
    pollfd pfd{W32WaylandConnection(pWindow), POLLIN, 0};
    if (pfd.fd < 0) {
        W32SleepUntil(tUntil);
        return;
    }
    const timespec ts = W32Left(tUntil);
    if (ppoll(&pfd, 1, &ts, nullptr) < 0 && errno != EINTR)
        W32SleepUntil(tUntil);
}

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
    // SDL's wait ends as soon as its queue holds anything, and the events
    // stay there for the program to read; pointer motion alone must not end
    // the wait, or a moving mouse would drive frames past the display's rate.
    // Once such events are queued, the wait polls the display's connection
    // instead, and ends one display period after they came at the latest,
    // so that they are read at that rate and SDL's queue cannot fill up.
    std::optional<Clock::time_point> tOthers;
    for (;;) {
        if (W32QueueEndsWait())
            return true;
        if (!tOthers && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            tOthers = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(1.0 / W32RefreshRate(hWnd)));
        std::optional<Clock::time_point> tUntil = tDeadline;
        if (tOthers && (!tUntil || *tOthers < *tUntil))
            tUntil = tOthers;
        int nMs = -1;
        if (tUntil) {
            const auto left = *tUntil - Clock::now();
            if (left <= Clock::duration::zero())
                return tUntil == tOthers;  // the pointer's moves are input too
            nMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        if (tOthers) {
            W32WaitForConnection(pWnd->pWindow, *tUntil);
            SDL_PumpEvents();
        } else if (SDL_WaitEventTimeout(nullptr, nMs) == 0) {
            // The time is up, or an error, which waiting again at once would
            // only repeat.
            W32SleepUntil(tDeadline);
            if (!tDeadline)
                return false;
        }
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
