// Shared fixture of the headless Win32 tests that reach past the API: SDL's
// dummy video driver, and SDL events made up as a device would send them.
#pragma once

#include <cstdlib>

#include "w32_api_fixture.h"
#include "w32_sdl.h"

class W32Test : public W32ApiTest {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    static Uint32 SdlId(HWND hWnd) { return SDL_GetWindowID(W32SdlWindow(hWnd)); }

    static void PushButton(HWND hWnd, Uint8 nButton, bool bDown, int nX, int nY, Uint8 nClicks = 1)
    {
        SDL_Event ev{};
        ev.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev.button.windowID = SdlId(hWnd);
        ev.button.button = nButton;
        ev.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = nClicks;
        ev.button.x = nX;
        ev.button.y = nY;
        SDL_PushEvent(&ev);
    }

    static void PushMotion(HWND hWnd, int nX, int nY)
    {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.windowID = SdlId(hWnd);
        ev.motion.x = nX;
        ev.motion.y = nY;
        SDL_PushEvent(&ev);
    }

    static void PushKey(HWND hWnd, SDL_Scancode nScancode, SDL_Keycode nSym, Uint16 nMod, bool bDown)
    {
        SDL_Event ev{};
        ev.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.windowID = SdlId(hWnd);
        ev.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = nScancode;
        ev.key.keysym.sym = nSym;
        ev.key.keysym.mod = nMod;
        SDL_PushEvent(&ev);
    }

    static void PushWindowEvent(HWND hWnd, Uint8 nEvent)
    {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = SdlId(hWnd);
        ev.window.event = nEvent;
        SDL_PushEvent(&ev);
    }
};
