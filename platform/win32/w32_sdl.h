// Layer-internal: what the Direct3D layer needs of a Win32 window. Not part of
// the Win32 API; the program never includes it.
#pragma once

#include <SDL.h>

#include "windows.h"

// The SDL window behind a live window handle, or null (no window, a destroyed
// window, the desktop).
SDL_Window* W32SdlWindow(HWND hWnd);

// The window's one SDL renderer, made on first use and destroyed with the
// window; null when none can be made. The default WM_PAINT and the device's
// Present both draw through it.
SDL_Renderer* W32SdlRenderer(HWND hWnd);

// Changes whenever what is on screen in the window may no longer be the last
// presented frame (exposure, resize, restore, a default WM_PAINT fill). A
// presenter that skips unchanged frames must present again when it changes.
unsigned W32ScreenEpoch(HWND hWnd);
