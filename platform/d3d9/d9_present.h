// Layer-internal: shows a windowed device's frames through the window's SDL
// renderer and paces them to the display.
#pragma once

#include <chrono>
#include <cstdint>

#include <SDL.h>

#include "windows.h"

class D9Presenter {
public:
    D9Presenter(HWND hWnd, UINT nInterval);
    ~D9Presenter();
    D9Presenter(const D9Presenter&) = delete;
    D9Presenter& operator=(const D9Presenter&) = delete;

    // Shows pFrame stretched over the whole client area, unless pLastShown
    // holds the same pixels and the screen still shows them; then waits for
    // the next display tick.
    HRESULT Show(const std::uint32_t* pFrame, const std::uint32_t* pLastShown, int nWidth, int nHeight);

private:
    void Pace(SDL_Window* pWindow);

    HWND m_hWnd;
    bool m_bPaced;
    SDL_Renderer* m_pRenderer = nullptr;  // the renderer m_pTexture belongs to
    SDL_Texture* m_pTexture = nullptr;
    bool m_bShown = false;
    unsigned m_nEpoch = 0;
    std::chrono::steady_clock::time_point m_tNext{};
};
