// Layer-internal: what the Win32 layer takes from X11 beneath SDL. Every call
// does nothing under any other video driver.
#pragma once

#include <SDL.h>

// Before SDL's video starts: X errors that name one of our windows after it
// is gone are dropped instead of ending the process. It must come first, so
// that SDL's own handler, and the one SDL puts back when it closes the
// display, pass such errors on to it.
void W32X11Prepare();

// Once SDL's video runs: asks SDL for the X events behind its own.
void W32X11Start();

// Every SDL window the layer makes, from its creation on; it is remembered
// after its destruction, since errors about it can come later.
void W32X11Track(SDL_Window* pWindow);

// Notes an X event (SDL_SYSWMEVENT). Returns the SDL id of a window of ours
// that another client has just destroyed, else 0.
Uint32 W32X11Note(const SDL_Event& ev);

// True once the X window behind an SDL window no longer exists.
bool W32X11Gone(Uint32 nWindowId);

// SDL names a key's window by its own idea of the keyboard focus, and a
// button's position by the last motion it saw. Both are rewritten here from
// the X event the SDL event came from: the window X delivered it to and,
// for a button, where it happened.
void W32X11Route(SDL_Event* pEv);
