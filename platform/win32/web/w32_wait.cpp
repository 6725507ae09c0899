// The wait between frames, in the browser. The program's loop never returns
// to the browser, so this is where the browser gets its turn (asyncify
// unwinds the program's stack): it paints, runs the input handlers, which
// queue SDL events, and resumes the program as soon as input, a resize or a
// change of the page's visibility arrives, or at the presenter's next tick
// when it has one. A screen that keeps its frame waits for input alone: no
// timer runs, and the page costs what a still page costs.
#include <emscripten.h>

#include <algorithm>

#include "w32_internal.h"
#include "w32_sdl.h"

namespace {

// 1 when an event ended the wait. It ends once the event's own handlers
// (SDL's among them) have run, so the event is queued by then. Pointer
// motion ends it too, so that SDL's queue is read while the pointer moves
// over a still game, and cannot fill up. The listeners stay for the page's
// life: adding and removing them for each wait would make the browser
// recompute where the page handles input, each time. nMs < 0: no deadline.
// The body is JavaScript, which clang-format would take for C++.
// clang-format off
EM_ASYNC_JS(int, W32BrowserTurn, (int nMs), {
    const turn = Module['bwTurn'] || (Module['bwTurn'] = { end: null });
    if (!turn.listening) {
        turn.listening = true;
        const onEvent = () => {
            if (turn.end)
                setTimeout(() => turn.end && turn.end(1), 0);
        };
        const options = { capture: true, passive: true };
        for (const type of ['keydown', 'keyup', 'mousedown', 'mouseup', 'click', 'mousemove', 'wheel', 'touchstart',
                            'touchmove', 'touchend', 'touchcancel', 'resize', 'focus', 'blur', 'pageshow'])
            window.addEventListener(type, onEvent, options);
        document.addEventListener('visibilitychange', onEvent, options);
    }
    return await new Promise((resolve) => {
        const timer = nMs >= 0 ? setTimeout(() => turn.end(0), nMs) : null;
        turn.end = (nEvent) => {
            if (timer !== null)
                clearTimeout(timer);
            turn.end = null;
            resolve(nEvent);
        };
    });
});
// clang-format on

bool W32WaitUntil(std::optional<std::chrono::steady_clock::time_point> tDeadline)
{
    int nMs = -1;
    if (tDeadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*tDeadline - std::chrono::steady_clock::now());
        nMs = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    const bool bEvent = W32BrowserTurn(nMs) != 0;
    return bEvent || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

}  // namespace

bool W32WaitForInput(HWND, std::optional<std::chrono::steady_clock::time_point> tDeadline)
{
    // A touch held still becomes a right click at its moment, which no event
    // marks: the turn ends then, as for input.
    std::chrono::steady_clock::time_point tHold;
    if (W32TouchDeadline(&tHold) && (!tDeadline || tHold < *tDeadline)) {
        W32WaitUntil(tHold);
        return true;
    }
    return W32WaitUntil(tDeadline);
}
