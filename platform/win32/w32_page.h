// Layer-internal: what the Win32 layer takes from the web page around its
// canvas in the browser build (web/w32_page.cpp). On the desktop there is no
// page (w32_page.cpp), and every call says so or changes nothing.
#pragma once

#include <SDL.h>

#include <string>

#include "text.h"
#include "windows.h"

// The SDL flags to create a window with, from the layer's own.
Uint32 W32PageWindowFlags(Uint32 dwFlags);

// Once SDL's video runs: a resize of the browser's window, which clears every
// canvas, counts as an exposure, so that the next frame is shown again.
void W32PageStart();

// The frame the page draws around a window's canvas (caption and borders), in
// window coordinates; false where there is none.
bool W32PageFrame(SDL_Window* pWindow, int* pnTop, int* pnLeft, int* pnBottom, int* pnRight);

// Once a window is shown: sizes it to the largest client area of its own
// proportions that the page has room for, as a window manager that tiles its
// windows would, and keeps it so as the page changes; false where there is no
// page (the window keeps the outer size it was given).
bool W32PageFit(SDL_Window* pWindow);

// Puts those rectangles of a window's surface, whose pixels are already the
// canvas's own (red first, opaque), onto the page's canvas as they are;
// false where there is no page (SDL then shows them).
bool W32PageShowCanvasPixels(SDL_Surface* pSurface, const SDL_Rect* pRects, int nRects);

// True where the page shows its own backdrop behind what a window has not
// drawn, so that a default WM_PAINT leaves the client area to it.
bool W32PageShowsBackdrop();

// Shows a message box as a modal dialog in the page, its text in pFace (null:
// the browser's own), and returns once it is dismissed; false where there is
// no page to show it in.
bool W32PageMessageBox(const std::u32string& sText, const std::u32string& sCaption, UINT uType, TxtFace* pFace);
