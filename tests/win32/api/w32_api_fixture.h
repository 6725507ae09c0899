// Shared fixture of the Win32 tests written to the public API alone: a
// recording window procedure and a shown window, its queue drained.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <windows.h>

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

inline std::vector<W32Logged> LoggedFor(HWND hWnd)
{
    std::vector<W32Logged> a;
    for (const W32Logged& logged : g_aLog)
        if (logged.hWnd == hWnd)
            a.push_back(logged);
    return a;
}

inline bool Logged(UINT uMsg)
{
    for (const W32Logged& logged : g_aLog)
        if (logged.uMsg == uMsg)
            return true;
    return false;
}

// The numbers of messages taken from the queue, in order.
inline std::vector<UINT> MessageNumbers(const std::vector<MSG>& aMsg)
{
    std::vector<UINT> aNumbers;
    for (const MSG& msg : aMsg)
        aNumbers.push_back(msg.message);
    return aNumbers;
}

class W32ApiTest : public ::testing::Test {
protected:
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

    HWND m_hWnd = NULL;
    std::vector<HWND> m_ahMade;
};
