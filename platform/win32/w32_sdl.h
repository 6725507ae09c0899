// Layer-internal: the SDL objects behind a Win32 window, for the layer's own
// files and its tests. Not part of the Win32 API; the program never includes
// it, and the other folders of the layer need only w32_show.h.
#pragma once

#include <SDL.h>

#include "w32_show.h"
#include "windows.h"

// The SDL window behind a live window handle, or null (no window, a destroyed
// window, the desktop).
SDL_Window* W32SdlWindow(HWND hWnd);

// The window's one SDL renderer on the GPU, made on first use and destroyed
// with the window; null where there is no GPU to use. Everything shown in
// the window goes through it (w32_show.cpp).
SDL_Renderer* W32SdlRenderer(HWND hWnd);

// Where the window has no GPU renderer, its surface, which w32_show.cpp
// writes and shows (W32UpdateSdlSurface); null otherwise or when there is
// none. It keeps what was drawn into it until a resize replaces it: ask
// each time.
SDL_Surface* W32SdlSurface(HWND hWnd);

// Shows the rectangles of the surface that changed (all of it for none), as
// SDL_UpdateWindowSurfaceRects does; 0 on success.
int W32UpdateSdlSurface(HWND hWnd, const SDL_Rect* aRects, int nRects);
