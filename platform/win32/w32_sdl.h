// Layer-internal: what the Direct3D layer needs of a Win32 window. Not part of
// the Win32 API; the program never includes it.
#pragma once

#include <SDL.h>

#include <chrono>

#include "windows.h"

// The SDL window behind a live window handle, or null (no window, a destroyed
// window, the desktop).
SDL_Window* W32SdlWindow(HWND hWnd);

// The window's one SDL renderer on the GPU, made on first use and destroyed
// with the window; null where there is no GPU to use. The default WM_PAINT
// and the device's Present both draw through it.
SDL_Renderer* W32SdlRenderer(HWND hWnd);

// Where the window has no GPU renderer, its surface, which the default
// WM_PAINT and the device's Present write and show (SDL_UpdateWindowSurface);
// null otherwise or when SDL has none. A resize replaces it: ask each time.
SDL_Surface* W32SdlSurface(HWND hWnd);

// Shows those rectangles of the window's surface (SDL_UpdateWindowSurfaceRects),
// whose pixels the caller wrote as a canvas holds them, red first and opaque
// (D9Stretch's red-first target), where the surface is laid out so: in the
// browser they go onto the page's canvas as they are. 0, or SDL's error.
int W32SdlShowCanvasPixels(HWND hWnd, const SDL_Rect* pRects, int nRects);

// Changes whenever what is on screen in the window may no longer be the last
// presented frame (exposure, resize, restore, a default WM_PAINT fill). A
// presenter that skips unchanged frames must present again when it changes.
unsigned W32ScreenEpoch(HWND hWnd);

// The refresh rate of the display the window is on, in Hz (60 when the
// display does not say). Read once, and again after the window has moved or
// a display has changed.
int W32RefreshRate(HWND hWnd);

// Waits until tDeadline, the presenter's next display tick, but returns early
// (true) once input or a change to the window arrives, already queued as
// messages: a press need not wait for the tick to be shown.
bool W32WaitForInput(HWND hWnd, std::chrono::steady_clock::time_point tDeadline);

// How many display ticks apart a still screen's passes are (one that has kept
// its frame for a second): input ends a wait at once, so this only bounds how
// late a change that comes without input is shown.
int W32StillTicks(int nRate);
