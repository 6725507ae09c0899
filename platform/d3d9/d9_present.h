// Layer-internal: shows a windowed device's frames in its window and paces
// them to the display.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include <SDL.h>

#include "d9_changes.h"
#include "d9_stretch.h"
#include "windows.h"

class D9Presenter {
public:
    D9Presenter(HWND hWnd, UINT nInterval);
    ~D9Presenter();
    D9Presenter(const D9Presenter&) = delete;
    D9Presenter& operator=(const D9Presenter&) = delete;

    // Shows pFrame stretched over the whole client area, unless bRepeat says
    // it is the frame shown last and the screen still shows it; then, when
    // paced, waits for the display's next tick, or, when the screen keeps
    // its frame, for input or a change to the window. pChanges, when known:
    // the only places where pFrame differs from the frame shown last.
    HRESULT Show(const std::uint32_t* pFrame, int nWidth, int nHeight, bool bRepeat, const D9Changes* pChanges);

private:
    HRESULT ShowOnGpu(SDL_Renderer* pRenderer, const std::uint32_t* pFrame, int nWidth, int nHeight);
    HRESULT ShowOnSurface(const std::uint32_t* pFrame, int nWidth, int nHeight,
                          const D9Changes* pChanges);
    // Show's work before the wait; *pbAtRest: the screen keeps what it
    // showed, and only input or a change to the window can call for more.
    HRESULT ShowIfNeeded(const std::uint32_t* pFrame, int nWidth, int nHeight, bool bRepeat,
                         const D9Changes* pChanges, bool* pbAtRest);
    void Pace(bool bAtRest);

    HWND m_hWnd;
    bool m_bPaced;
    // With a GPU: a streaming texture the renderer stretches.
    SDL_Renderer* m_pRenderer = nullptr;  // the renderer m_pTexture belongs to
    SDL_Texture* m_pTexture = nullptr;
    // Without one: our own stretch into the window's surface, through
    // m_aConverted when the surface's pixels are laid out otherwise.
    D9Stretch m_stretch;
    std::vector<std::uint32_t> m_aConverted;
    // The surface the last frame went into whole or in part, and its size:
    // only the same one still holds it.
    SDL_Surface* m_pShownSurface = nullptr;
    int m_nShownWidth = 0, m_nShownHeight = 0;
    bool m_bShown = false;
    unsigned m_nEpoch = 0;
    std::chrono::steady_clock::time_point m_tNext{};
};
