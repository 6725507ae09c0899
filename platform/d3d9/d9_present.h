// Layer-internal: shows a windowed device's frames in its window and paces
// them to the display.
#pragma once

#include <chrono>
#include <cstdint>

#include "d9_changes.h"
#include "d9_stretch.h"
#include "w32_show.h"
#include "windows.h"

class D9Presenter {
public:
    D9Presenter(HWND hWnd, UINT nInterval);
    D9Presenter(const D9Presenter&) = delete;
    D9Presenter& operator=(const D9Presenter&) = delete;

    // Shows pFrame stretched over the whole client area, unless bRepeat says
    // it is the frame shown last and the screen still shows it; then, when
    // paced, waits for the display's next tick, or, when the screen keeps
    // its frame, for input or a change to the window. pChanges, when known:
    // the only places where pFrame differs from the frame shown last.
    HRESULT Show(const std::uint32_t* pFrame, int nWidth, int nHeight, bool bRepeat, const D9Changes* pChanges);

private:
    // What one frame's fill needs (W32ShowFrame's callback).
    struct Fill {
        D9Presenter* pPresenter;
        const std::uint32_t* pFrame;
        int nWidth, nHeight;
        const D9Changes* pOnly;  // null: the whole frame
    };
    static int FillRows(void* pContext, const W32Target& target, W32Band* aBands);
    // Show's work before the wait; *pbAtRest: the screen keeps what it
    // showed, and only input or a change to the window can call for more.
    HRESULT ShowIfNeeded(const std::uint32_t* pFrame, int nWidth, int nHeight, bool bRepeat,
                         const D9Changes* pChanges, bool* pbAtRest);
    void Pace(bool bAtRest);

    HWND m_hWnd;
    bool m_bPaced;
    // Without a GPU, our own stretch into the window's surface.
    D9Stretch m_stretch;
    bool m_bShown = false;
    unsigned m_nEpoch = 0;
    std::chrono::steady_clock::time_point m_tNext{};
};
