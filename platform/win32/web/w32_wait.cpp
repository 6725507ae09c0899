// The wait for the display's next tick, in the browser. The program's loop
// never returns to the browser, so this is where the browser gets its turn
// (asyncify unwinds the program's stack): it paints, runs the input handlers,
// which queue SDL events, and resumes the program at the tick, or as soon as
// input or a resize arrives. A timer, not the next animation frame: waking
// for every animation frame costs the browser its own work for each, a few
// per cent of a core while the game idles, and the presenter's ticks already
// keep to the display's rate.
#include <emscripten.h>

#include <algorithm>

#include "w32_internal.h"
#include "w32_sdl.h"

namespace {

// 1 when input or a resize ended the wait. It ends once the event's own
// handlers (SDL's among them) have run, so the event is queued by then. The
// listeners stay for the page's life: adding and removing them for each wait
// would make the browser recompute where the page handles input, each time.
EM_ASYNC_JS(int, W32BrowserTurn, (int nMs), {
    const turn = Module['bwTurn'] || (Module['bwTurn'] = { end: null });
    if (!turn.listening) {
        turn.listening = true;
        const onInput = () => {
            if (turn.end)
                setTimeout(() => turn.end && turn.end(1), 0);
        };
        for (const type of ['keydown', 'keyup', 'mousedown', 'mouseup', 'wheel', 'touchstart', 'touchend',
                            'touchcancel', 'resize', 'focus', 'blur'])
            window.addEventListener(type, onInput, { capture: true, passive: true });
    }
    return await new Promise((resolve) => {
        const timer = setTimeout(() => turn.end(0), nMs);
        turn.end = (nInput) => {
            clearTimeout(timer);
            turn.end = null;
            resolve(nInput);
        };
    });
});

bool W32WaitUntil(std::chrono::steady_clock::time_point tDeadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(tDeadline - std::chrono::steady_clock::now());
    const bool bInput = W32BrowserTurn(static_cast<int>(std::max<long long>(left.count(), 0))) != 0;
    return bInput || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

}  // namespace

bool W32WaitForInput(HWND, std::chrono::steady_clock::time_point tDeadline)
{
    // A touch held still becomes a right click at its moment, which no event
    // marks: the turn ends then, as for input.
    std::chrono::steady_clock::time_point tHold;
    if (W32TouchDeadline(&tHold) && tHold < tDeadline) {
        W32WaitUntil(tHold);
        return true;
    }
    return W32WaitUntil(tDeadline);
}

int W32StillTicks(int nRate)
{
    // Each turn costs the page far more than a wake costs a desktop program
    // (the stack unwound and rewound, a timer task, the browser's own work
    // for it): at twenty a second an idle tab took 1-3 % of a core. Four a
    // second; a change that comes without input shows within a quarter
    // second.
    return std::max(3, nRate / 4);
}
