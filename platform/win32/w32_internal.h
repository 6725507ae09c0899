// Shared state of the Win32 layer's files. Not seen by the program.
#pragma once

#include <SDL.h>

#include <chrono>
#include <string>
#include <vector>

#include "windows.h"

// The image handle main() gives WinMain; any non-null value names the program.
#define W32_INSTANCE ((HINSTANCE)(ULONG_PTR)0x00400000)

// A handle value that is never a window of ours and never an SDL window.
#define W32_DESKTOP ((HWND)(ULONG_PTR)0x00010010)

struct W32Class {
    WNDCLASSEXA wc;            // the registered copy; lpszClassName points at sName
    std::string sName;
    ATOM atom = 0;
    int nWindows = 0;          // live windows of the class; unregistration waits for 0
};

struct W32Window {
    HWND hWnd = NULL;
    W32Class* pClass = nullptr;
    WNDPROC lpfnWndProc = nullptr;
    SDL_Window* pWindow = nullptr;
    SDL_Renderer* pRenderer = nullptr;
    bool bSurfaceOnly = false;  // no GPU renderer: drawn through the window's surface
    int nRefreshRate = 0;       // of the window's display; 0: to be read
    DWORD dwStyle = 0;
    unsigned nEpoch = 1;
    bool bVisible = false;
    bool bNeedsPaint = false;  // the client area is invalid; a WM_PAINT is due
    bool bDestroying = false;  // between WM_DESTROY and the handle going away
    bool bMinimized = false;
    int nSentWidth = -1;       // the client size the last WM_SIZE reported
    int nSentHeight = -1;
};

void W32SetLastError(DWORD dwError);

// Starts SDL's video on first use; false when there is no video at all.
bool W32EnsureVideo();

// True when SDL's video is not started or runs on a driver whose windows
// nobody sees (its dummy and offscreen drivers).
bool W32VideoIsUnseen();

// The live window behind a handle (also while it is being destroyed), or null.
W32Window* W32Find(HWND hWnd);
W32Window* W32FindBySdlId(Uint32 nWindowId);

// The first live window created after hAfter (NULL: the first of all), or
// NULL; windows may be destroyed between calls. Allocates nothing.
HWND W32NextWindow(HWND hAfter);

// The client size in SDL window coordinates, the units of mouse positions.
void W32ClientSize(const W32Window* pWnd, int* pnWidth, int* pnHeight);

// False when a new window could be drawn neither on a GPU nor into a
// surface: nothing the program draws would be seen.
bool W32CanDraw(SDL_Window* pWindow);

// The surface a window without a GPU renderer is drawn into, and its update:
// SDL's window surface, or on Wayland the layer's own (w32_wayland.h).
SDL_Surface* W32WindowSurface(SDL_Window* pWindow);
int W32UpdateWindowSurface(SDL_Window* pWindow, const SDL_Rect* aRects, int nRects);

// Sends WM_SIZE when the client size or the minimised state has changed since
// the last one, and marks the window for repainting. nState is SIZE_* as an
// event reported it, or -1 to ask SDL.
void W32NoteResize(W32Window* pWnd, int nState = -1);

// The refresh rate must be read again: the window (or, for null, every
// window) may be on another display or in another mode.
void W32ForgetRefreshRate(W32Window* pWnd);

// Turns one SDL event into messages: input is posted, window changes are sent.
void W32TranslateEvent(const SDL_Event& ev);

// A click that a touch made (w32_touch.cpp), posted as Windows does one: the
// cursor moves to the client point, then the button goes down and up, at
// dwTime (SDL ticks).
void W32PostClick(HWND hWnd, bool bRight, POINT pt, Uint32 dwTime);

// A finger event, taken in the order SDL queued them; it may post a click.
void W32TouchEvent(const SDL_TouchFingerEvent& finger);

// Posts the right click of a touch that has been held long enough by dwNow
// (SDL ticks). Each pass over SDL's queue ends with it.
void W32DeliverHold(Uint32 dwNow);

// When a touch now held still becomes a right click, if one is: a wait for
// input must end then, with no event to end it.
bool W32TouchDeadline(std::chrono::steady_clock::time_point* ptDeadline);

// Forgets the fingers on the screen, for a loop of the layer's own that
// drops their events.
void W32ForgetTouches();

// Removes every queued message addressed to a window that is going away.
void W32PurgeMessages(HWND hWnd);

// argv[1..] as one command line, quoted the way the Windows start-up code splits it.
std::string W32JoinCommandLine(int argc, char** argv);

// Drops every window without sending messages and closes SDL, as process exit does.
void W32Shutdown();
