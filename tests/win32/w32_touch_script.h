// Touches scripted as SDL reports them, for the tests of touch input in a
// headless window and in a real X window: the finger events with the mouse
// events SDL makes of the first finger, each stamped with the script's own
// time, and the mouse messages that must come of them.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "w32_sdl.h"
#include "windows.h"

namespace touch {

// Press-and-hold, as the layer times it.
constexpr Uint32 HOLD_MS = 500;

struct Step {
    Uint32 uType;  // SDL_FINGERDOWN, SDL_FINGERMOTION or SDL_FINGERUP
    SDL_FingerID nFinger;
    int x, y;     // client pixels: the event carries the pixel's centre, normalised
    Uint32 dwAt;  // milliseconds into the script
};

struct Message {
    UINT uMsg;
    int x, y;
    Uint32 dwAt;
    WPARAM wParam;
};

// A click as a touch gives it: the cursor moves to the point, the button goes down and up.
inline std::vector<Message> Click(bool bRight, int x, int y, Uint32 dwAt)
{
    const UINT uDown = bRight ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    const WPARAM wButton = bRight ? MK_RBUTTON : MK_LBUTTON;
    return {{WM_MOUSEMOVE, x, y, dwAt, 0}, {uDown, x, y, dwAt, wButton}, {uDown + 1, x, y, dwAt, 0}};
}

inline std::vector<Message> operator+(std::vector<Message> a, const std::vector<Message>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* pszName;
    std::vector<Step> aSteps;
    std::vector<Message> aExpected;
    SDL_TouchID nTouch = 1;
};

// Pushes events into SDL's queue as its touch code would, stamped with a
// time of the script's choosing (far ahead of SDL's clock, so that only the
// stamps decide what a hold is).
class Script {
public:
    // A watch, not a filter: setting SDL's filter would empty its queue.
    explicit Script(HWND hWnd) : m_hWnd(hWnd), m_dwBase(SDL_GetTicks() + 1000000) { SDL_AddEventWatch(Stamp, this); }
    ~Script() { SDL_DelEventWatch(Stamp, this); }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Uint32 Base() const { return m_dwBase; }

    void Push(Uint32 uType, SDL_TouchID nTouch, SDL_FingerID nFinger, float fX, float fY, Uint32 dwAt)
    {
        m_dwStamp = m_dwBase + dwAt;
        SDL_Window* pWindow = W32SdlWindow(m_hWnd);
        int nWidth = 0, nHeight = 0;
        SDL_GetWindowSize(pWindow, &nWidth, &nHeight);
        // SDL's mouse follows the first finger down until it lifts.
        const bool bMouse = nTouch != SDL_MOUSE_TOUCHID &&
                            (uType == SDL_FINGERDOWN ? !m_bMouseFinger : m_bMouseFinger && m_nMouseFinger == nFinger);
        if (bMouse) {
            const int x = std::clamp(static_cast<int>(fX * nWidth), 0, nWidth - 1);
            const int y = std::clamp(static_cast<int>(fY * nHeight), 0, nHeight - 1);
            if (uType != SDL_FINGERUP)
                PushMouse(SDL_MOUSEMOTION, x, y);
            if (uType != SDL_FINGERMOTION)
                PushMouse(uType == SDL_FINGERDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, x, y);
            m_bMouseFinger = uType != SDL_FINGERUP;
            m_nMouseFinger = nFinger;
        }
        SDL_Event ev{};
        ev.tfinger.type = uType;
        ev.tfinger.touchId = nTouch;
        ev.tfinger.fingerId = nFinger;
        ev.tfinger.x = fX;
        ev.tfinger.y = fY;
        ev.tfinger.pressure = uType == SDL_FINGERUP ? 0.0f : 1.0f;
        ev.tfinger.windowID = SDL_GetWindowID(pWindow);
        SDL_PushEvent(&ev);
        m_dwStamp = 0;
    }

    void Push(const Step& step, SDL_TouchID nTouch)
    {
        int nWidth = 0, nHeight = 0;
        SDL_GetWindowSize(W32SdlWindow(m_hWnd), &nWidth, &nHeight);
        Push(step.uType, nTouch, step.nFinger, (step.x + 0.5f) / nWidth, (step.y + 0.5f) / nHeight, step.dwAt);
    }

private:
    // Called for each pushed event, which is queued as the watch leaves it.
    static int SDLCALL Stamp(void* pScript, SDL_Event* pEv)
    {
        if (const Uint32 dwStamp = static_cast<Script*>(pScript)->m_dwStamp)
            pEv->common.timestamp = dwStamp;
        return 0;
    }

    void PushMouse(Uint32 uType, int x, int y)
    {
        SDL_Event ev{};
        ev.type = uType;
        if (uType == SDL_MOUSEMOTION) {
            ev.motion.windowID = SDL_GetWindowID(W32SdlWindow(m_hWnd));
            ev.motion.which = SDL_TOUCH_MOUSEID;
            ev.motion.x = x;
            ev.motion.y = y;
        } else {
            ev.button.windowID = SDL_GetWindowID(W32SdlWindow(m_hWnd));
            ev.button.which = SDL_TOUCH_MOUSEID;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = uType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = 1;
            ev.button.x = x;
            ev.button.y = y;
        }
        SDL_PushEvent(&ev);
    }

    HWND m_hWnd;
    Uint32 m_dwBase;
    Uint32 m_dwStamp = 0;
    bool m_bMouseFinger = false;
    SDL_FingerID m_nMouseFinger = 0;
};

// The mouse messages waiting, removed; a due WM_PAINT is dispatched.
inline std::vector<MSG> TakeMouse()
{
    std::vector<MSG> aMouse;
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP)
            aMouse.push_back(msg);
        else if (msg.message == WM_PAINT)
            DispatchMessageA(&msg);
    }
    return aMouse;
}

inline void ExpectMessages(const std::vector<MSG>& aMsg, const std::vector<Message>& aExpected, HWND hWnd,
                           Uint32 dwBase)
{
    ASSERT_EQ(aMsg.size(), aExpected.size());
    for (size_t i = 0; i < aMsg.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "message " << i);
        EXPECT_EQ(aMsg[i].hwnd, hWnd);
        EXPECT_EQ(aMsg[i].message, aExpected[i].uMsg);
        EXPECT_EQ(aMsg[i].lParam, MAKELPARAM(aExpected[i].x, aExpected[i].y));
        EXPECT_EQ(aMsg[i].wParam, aExpected[i].wParam);
        EXPECT_EQ(aMsg[i].time - dwBase, aExpected[i].dwAt);
    }
}

// Taps, holds, strays and second fingers in a 320 x 240 client area.
inline const std::vector<Case>& Cases()
{
    constexpr Uint32 D = SDL_FINGERDOWN, M = SDL_FINGERMOTION, U = SDL_FINGERUP;
    // A case a few lines: its name, its steps and what it must give.
    // clang-format off
    static const std::vector<Case> aCases = {
        {"a tap", {{D, 1, 100, 60, 0}, {U, 1, 100, 60, 80}}, Click(false, 100, 60, 80)},
        {"taps in the corners",
         {{D, 1, 0, 0, 0}, {U, 1, 0, 0, 50}, {D, 2, 319, 239, 100}, {U, 2, 319, 239, 150}},
         Click(false, 0, 0, 50) + Click(false, 319, 239, 150)},
        {"a tap that strays within the slop clicks where it landed",
         {{D, 1, 100, 60, 0}, {M, 1, 108, 68, 30}, {U, 1, 108, 68, 60}},
         Click(false, 100, 60, 60)},
        {"lifted just before the hold", {{D, 1, 50, 50, 0}, {U, 1, 50, 50, HOLD_MS - 1}},
         Click(false, 50, 50, HOLD_MS - 1)},
        {"held, then lifted", {{D, 1, 200, 100, 0}, {U, 1, 200, 100, 900}}, Click(true, 200, 100, HOLD_MS)},
        {"held within the slop", {{D, 1, 200, 100, 0}, {M, 1, 192, 92, 300}, {U, 1, 192, 92, 900}},
         Click(true, 200, 100, HOLD_MS)},
        {"moved past the slop, even back again",
         {{D, 1, 100, 60, 0}, {M, 1, 109, 69, 30}, {M, 1, 100, 60, 60}, {U, 1, 100, 60, 90}},
         {}},
        {"moved before the hold", {{D, 1, 100, 60, 0}, {M, 1, 150, 60, 200}, {U, 1, 150, 60, 900}}, {}},
        {"moved after the hold", {{D, 1, 100, 60, 0}, {M, 1, 150, 60, 600}, {U, 1, 150, 60, 700}},
         Click(true, 100, 60, HOLD_MS)},
        {"two fingers, lifted in either order",
         {{D, 1, 100, 60, 0}, {D, 2, 200, 60, 40}, {U, 2, 200, 60, 80}, {U, 1, 100, 60, 120},
          {D, 3, 100, 60, 200}, {D, 4, 200, 60, 240}, {U, 3, 100, 60, 280}, {U, 4, 200, 60, 320}},
         {}},
        {"a finger down beside one still resting",
         {{D, 1, 100, 60, 0}, {D, 2, 200, 60, 40}, {U, 1, 100, 60, 80}, {D, 3, 150, 150, 120},
          {U, 3, 150, 150, 160}, {U, 2, 200, 60, 200}, {D, 4, 10, 20, 240}, {U, 4, 10, 20, 280}},
         Click(false, 10, 20, 280)},
        {"a second finger after the hold",
         {{D, 1, 100, 60, 0}, {D, 2, 200, 60, 600}, {U, 2, 200, 60, 650}, {U, 1, 100, 60, 700}},
         Click(true, 100, 60, HOLD_MS)},
        {"a finger whose lift was lost",
         {{D, 1, 100, 60, 0}, {D, 1, 30, 40, 100}, {U, 1, 30, 40, 150}},
         Click(false, 30, 40, 150)},
        {"two taps, each once", {{D, 1, 100, 60, 0}, {U, 1, 100, 60, 60}, {D, 2, 100, 60, 120}, {U, 2, 100, 60, 180}},
         Click(false, 100, 60, 60) + Click(false, 100, 60, 180)},
        {"a mouse that SDL reports as touches too", {{D, 1, 100, 60, 0}, {U, 1, 100, 60, 80}}, {}, SDL_MOUSE_TOUCHID},
    };
    // clang-format on
    return aCases;
}

inline void ExpectCases(HWND hWnd)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.pszName);
        Script script(hWnd);
        for (const Step& step : c.aSteps)
            script.Push(step, c.nTouch);
        ExpectMessages(TakeMouse(), c.aExpected, hWnd, script.Base());
    }
}

// A finger held still right-clicks once its time has come, with no event to
// say so: the wait for input ends for it. Its lift then gives nothing.
inline void ExpectHoldEndsTheWait(HWND hWnd)
{
    int nWidth = 0, nHeight = 0;
    SDL_GetWindowSize(W32SdlWindow(hWnd), &nWidth, &nHeight);
    const float fX = 120.5f / nWidth, fY = 70.5f / nHeight;
    SDL_Event ev{};
    ev.tfinger.type = SDL_FINGERDOWN;
    ev.tfinger.touchId = 1;
    ev.tfinger.fingerId = 7;
    ev.tfinger.x = fX;
    ev.tfinger.y = fY;
    ev.tfinger.windowID = SDL_GetWindowID(W32SdlWindow(hWnd));
    const Uint32 dwBefore = SDL_GetTicks();
    SDL_PushEvent(&ev);
    const Uint32 dwPushed = SDL_GetTicks();
    std::vector<MSG> aMsg = TakeMouse();
    EXPECT_TRUE(aMsg.empty() || SDL_TICKS_PASSED(SDL_GetTicks(), dwBefore + HOLD_MS));

    // Anything else arriving (an exposure) may end a wait first.
    const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool bEnded = true;
    while (aMsg.empty() && bEnded) {
        bEnded = W32WaitForInput(hWnd, tGiveUp);
        aMsg = TakeMouse();
    }
    EXPECT_TRUE(bEnded) << "the wait ran to its own deadline";
    ASSERT_EQ(aMsg.size(), 3u);
    const std::vector<Message> aExpected = Click(true, 120, 70, aMsg[0].time - dwBefore);
    ExpectMessages(aMsg, aExpected, hWnd, dwBefore);
    // Stamped with the moment the hold was complete.
    EXPECT_GE(aMsg[0].time, dwBefore + HOLD_MS);
    EXPECT_LE(aMsg[0].time, dwPushed + HOLD_MS);

    ev.tfinger.type = SDL_FINGERUP;
    SDL_PushEvent(&ev);
    EXPECT_TRUE(TakeMouse().empty());
}

}  // namespace touch
