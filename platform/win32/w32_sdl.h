// Layer-internal: what the Direct3D layer needs of a Win32 window. Not part of
// the Win32 API; the program never includes it.
#pragma once

#include <SDL.h>

#include <chrono>
#include <optional>

#include "windows.h"

// The SDL window behind a live window handle, or null (no window, a destroyed
// window, the desktop).
SDL_Window* W32SdlWindow(HWND hWnd);

// The window's one SDL renderer on the GPU, made on first use and destroyed
// with the window; null where there is no GPU to use. The default WM_PAINT
// and the device's Present both draw through it.
SDL_Renderer* W32SdlRenderer(HWND hWnd);

// Where the window has no GPU renderer, its surface, which the default
// WM_PAINT and the device's Present write and show (W32UpdateSdlSurface);
// null otherwise or when there is none. It keeps what was drawn into it
// until a resize replaces it: ask each time.
SDL_Surface* W32SdlSurface(HWND hWnd);

// Shows the rectangles of the surface that changed (all of it for none), as
// SDL_UpdateWindowSurfaceRects does; 0 on success.
int W32UpdateSdlSurface(HWND hWnd, const SDL_Rect* aRects, int nRects);

// Changes whenever what is on screen in the window may no longer be the last
// presented frame (exposure, resize, restore, a default WM_PAINT fill). A
// presenter that skips unchanged frames must present again when it changes.
unsigned W32ScreenEpoch(HWND hWnd);

// The refresh rate of the display the window is on, in Hz (60 when the
// display does not say). Read once, and again after the window has moved or
// a display has changed.
int W32RefreshRate(HWND hWnd);

// Waits until input or a change to the window arrives, already queued as
// messages (true), or until tDeadline when there is one (false): a press
// need not wait for the display's next tick to be shown, and a screen that
// keeps its frame waits for nothing else.
bool W32WaitForInput(HWND hWnd, std::optional<std::chrono::steady_clock::time_point> tDeadline);
