// Layer-internal: what the Win32 layer does itself on Wayland beneath SDL.
// Every call does nothing (or returns null) under any other video driver.
#pragma once

#include <SDL.h>

// True when SDL's video runs on its Wayland driver.
bool W32WaylandDriver();

// The surface a window without a GPU renderer is drawn into: shared memory
// that W32WaylandUpdate attaches to SDL's own wl_surface. SDL's Wayland
// driver can only back a window surface with a GL texture, which would load
// a GL stack to copy pixels. Like SDL's window surface, it keeps what was
// drawn into it; a resize replaces it, so ask each time. Null when the window
// is not on Wayland or no buffer can be had now.
SDL_Surface* W32WaylandSurface(SDL_Window* pWindow);

// Shows the surface, with only these rectangles changed (all of it for
// none). False when the window is not on Wayland or has no surface of ours.
bool W32WaylandUpdate(SDL_Window* pWindow, const SDL_Rect* aRects, int nRects);

// The window has been hidden: it shows nothing until its next update, which
// is then shown whole.
void W32WaylandHidden(SDL_Window* pWindow);

// Frees what the layer holds for a window; before SDL destroys it.
void W32WaylandForget(SDL_Window* pWindow);

// The file descriptor of the Wayland connection the window is on, to poll
// for its next event; -1 when the window is not on Wayland.
int W32WaylandConnection(SDL_Window* pWindow);

// Frees the layer's own objects on the connection; before SDL closes it.
void W32WaylandStop();
