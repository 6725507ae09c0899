// Layer-internal: what the Direct3D layer needs of a window to show its
// frames there and keep time with the display, with no SDL type in it. Not
// part of the Win32 API; the program never includes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "windows.h"

// Whether a window can show a frame now.
enum W32ShowState {
    W32_SHOW_GONE,       // no window (never one, destroyed, or the desktop)
    W32_SHOW_HIDDEN,     // hidden by the program: only the program can show it again
    W32_SHOW_MINIMIZED,  // restoring it is a window event
    W32_SHOW_SHOWN,
};
W32ShowState W32WindowShowState(HWND hWnd);

// Rows nTop to nBottom (exclusive) of a window's pixels.
struct W32Band {
    int nTop;
    int nBottom;
};
constexpr int W32_MAX_BANDS = 32;

// A window's pixels as a fill writes them, rows nPitch pixels apart: xRGB
// words (the top byte unused), or with bRedFirst as a browser's canvas holds
// them, R, G, B, 255 in memory (a canvas would show the alpha).
struct W32Target {
    std::uint32_t* pdwPixels;
    int nWidth;
    int nHeight;
    int nPitch;
    bool bKept;  // holds all that the last fill into it wrote: writing only where the new frame differs will do
    bool bRedFirst;
};

// Writes a frame stretched over the whole target, or only the bands of it
// where the frame differs when bKept allows, and lists the bands it wrote in
// aBands (W32_MAX_BANDS at most); returns how many.
using W32FillRows = int (*)(void* pContext, const W32Target& target, W32Band* aBands);

// Shows a frame of nWidth x nHeight xRGB pixels, rows nWidth apart, over the
// window's whole client area. On the GPU the renderer stretches the frame
// itself; without one, pfnFill writes it into the window's surface (SDL's,
// or the layer's own on Wayland) and only the bands it wrote are sent (in
// the browser, put onto the canvas straight from the surface's memory).
// False when it could not be shown; the cause is logged once.
bool W32ShowFrame(HWND hWnd, const std::uint32_t* pdwFrame, int nWidth, int nHeight, W32FillRows pfnFill,
                  void* pContext);

// Changes whenever what is on screen in the window may no longer be the last
// frame shown (exposure, resize, restore, a default WM_PAINT fill). A
// presenter that skips unchanged frames must show again when it changes.
unsigned W32ScreenEpoch(HWND hWnd);

// The refresh rate of the display the window is on, in Hz (60 when the
// display does not say). Read once, and again after the window has moved or
// a display has changed.
int W32RefreshRate(HWND hWnd);

// Waits until input or a change to the window arrives (true), or until
// tDeadline when there is one (false): a press need not wait for the
// display's next tick to be shown, and a screen that keeps its frame waits
// for nothing else. It only waits: what arrived stays queued for the next
// PeekMessageA, and no message reaches a window procedure meanwhile, as
// none does from inside Present on Windows.
bool W32WaitForInput(HWND hWnd, std::optional<std::chrono::steady_clock::time_point> tDeadline);
