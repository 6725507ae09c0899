// A heap allocation that fails inside the Win32 layer is an error result,
// never an exception: a window's life, from its class to its last message, runs
// once with each allocation failing in turn. Each call either succeeds or fails
// with ERROR_NOT_ENOUGH_MEMORY, and what was made can still be taken down.
#include <gtest/gtest.h>

#include <cstdlib>

#include "alloc_count.h"
#include "windows.h"

namespace {

// Allocates nothing of its own, so that only the layer's allocations fail.
LRESULT CALLBACK PlainProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

struct Outcome {
    bool bThrew = false;
    int nFailures = 0;         // calls that said they failed
    int nOtherErrors = 0;      // of those, failures for any reason but memory
    bool bWindowLeft = false;  // a window outlived DestroyWindow
    bool bClassLeft = false;   // the class outlived UnregisterClassA
};

Outcome WindowLife()
{
    Outcome outcome;
    auto check = [&](bool bOk) {
        if (!bOk) {
            outcome.nFailures++;
            if (GetLastError() != ERROR_NOT_ENOUGH_MEMORY)
                outcome.nOtherErrors++;
        }
        return bOk;
    };
    try {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "AllocationFailure";
        SetLastError(0);
        if (!check(RegisterClassExA(&wc) != 0))
            return outcome;
        // A title in code page 949, decoded for the window manager.
        const HWND hWnd = CreateWindowExA(0, "AllocationFailure", "\xB8\xD5\xC0\xCC\xB6\xF3", WS_OVERLAPPEDWINDOW, 10,
                                          10, 200, 100, GetDesktopWindow(), NULL, NULL, NULL);
        if (check(hWnd != NULL)) {
            ShowWindow(hWnd, SW_SHOWDEFAULT);
            for (int i = 0; i < 40; i++)  // more than a queue's first block
                check(PostMessageA(hWnd, WM_USER + static_cast<UINT>(i), 0, 0) != FALSE);
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            // Without a screen the box reports its text and returns at once.
            check(MessageBoxA(hWnd, "\xB0\xA1", "AllocationFailure", MB_OK) == IDOK);
            DestroyWindow(hWnd);
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            outcome.bWindowLeft = IsWindow(hWnd) != FALSE;
        }
        UnregisterClassA("AllocationFailure", NULL);
        WNDCLASSEXA again = wc;
        again.lpszClassName = "AllocationFailure";
        // Registering again succeeds only when the class has gone (memory permitting).
        SetLastError(0);
        const ATOM atom = RegisterClassExA(&again);
        outcome.bClassLeft = atom == 0 && GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        if (atom != 0)
            UnregisterClassA("AllocationFailure", NULL);
    } catch (...) {
        outcome.bThrew = true;
    }
    return outcome;
}

TEST(W32AllocationFailure, AWindowsLifeEndsCleanlyWhateverFails)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_FALSE(WindowLife().bThrew);  // SDL's video starts here, outside the sweep
    std::size_t nRuns = 0;
    SweepAllocationFailures(WindowLife, [&](const Outcome& outcome, bool bFailed) {
        ++nRuns;
        ASSERT_FALSE(outcome.bThrew) << "allocation " << nRuns - 1 << " failed";
        EXPECT_EQ(outcome.nOtherErrors, 0) << "allocation " << nRuns - 1;
        EXPECT_FALSE(outcome.bWindowLeft) << "allocation " << nRuns - 1;
        EXPECT_FALSE(outcome.bClassLeft) << "allocation " << nRuns - 1;
        if (!bFailed) {
            EXPECT_EQ(outcome.nFailures, 0);
        }
    });
    EXPECT_GT(nRuns, 1u);
}

}  // namespace
