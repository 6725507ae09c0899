// Shared fixture of the headless Win32 tests: SDL's dummy video driver, a
// recording window procedure, and SDL events made up as a device would send them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "w32_sdl.h"
#include "windows.h"

struct W32Logged {
    HWND hWnd;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<W32Logged> g_aLog;
// Consulted before default processing; returns true when it has answered.
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> g_fnAnswer;

inline LRESULT CALLBACK RecordingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    g_aLog.push_back({hWnd, uMsg, wParam, lParam});
    LRESULT lResult = 0;
    if (g_fnAnswer && g_fnAnswer(hWnd, uMsg, wParam, lParam, &lResult))
        return lResult;
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

inline std::vector<UINT> LoggedMessages(HWND hWnd = NULL)
{
    std::vector<UINT> aMsg;
    for (const W32Logged& logged : g_aLog)
        if (hWnd == NULL || logged.hWnd == hWnd)
            aMsg.push_back(logged.uMsg);
    return aMsg;
}

inline bool Logged(UINT uMsg)
{
    for (const W32Logged& logged : g_aLog)
        if (logged.uMsg == uMsg)
            return true;
    return false;
}

class W32Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    void SetUp() override
    {
        g_aLog.clear();
        g_fnAnswer = nullptr;
        ASSERT_NE(RegisterTestClass("W32Test", 0), 0);
        m_hWnd = MakeWindow("W32Test");
        ASSERT_NE(m_hWnd, nullptr);
        ShowWindow(m_hWnd, SW_SHOWDEFAULT);
        UpdateWindow(m_hWnd);
        Drain();
        g_aLog.clear();
    }

    void TearDown() override
    {
        g_fnAnswer = nullptr;
        for (HWND hWnd : m_ahMade)
            if (IsWindow(hWnd))
                DestroyWindow(hWnd);
        Drain();
        UnregisterClassA("W32Test", NULL);
        UnregisterClassA("W32TestDbl", NULL);
        g_aLog.clear();
    }

    static ATOM RegisterTestClass(const char* pszName, UINT uStyle)
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = uStyle;
        wc.lpfnWndProc = RecordingProc;
        wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
        wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = pszName;
        return RegisterClassExA(&wc);
    }

    HWND MakeWindow(const char* pszClass, LPVOID lpParam = NULL)
    {
        HWND hWnd = CreateWindowExA(0, pszClass, "W32 test", WS_OVERLAPPEDWINDOW, 200, 150, 320, 240,
                                    GetDesktopWindow(), NULL, NULL, lpParam);
        if (hWnd)
            m_ahMade.push_back(hWnd);
        return hWnd;
    }

    // Removes and dispatches everything waiting, WM_QUIT included.
    static void Drain()
    {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
            if (msg.message != WM_QUIT)
                DispatchMessageA(&msg);
    }

    // Removes what is waiting without dispatching, up to and including WM_QUIT;
    // a WM_PAINT is dispatched (it stays due until painted) and listed.
    static std::vector<MSG> Take()
    {
        std::vector<MSG> aMsg;
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            aMsg.push_back(msg);
            if (msg.message == WM_PAINT)
                DispatchMessageA(&msg);
            if (msg.message == WM_QUIT)
                break;
        }
        return aMsg;
    }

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

    HWND m_hWnd = NULL;
    std::vector<HWND> m_ahMade;
};
