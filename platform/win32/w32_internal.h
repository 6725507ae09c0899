// Shared state of the Win32 layer's files. Not seen by the program.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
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
    // What w32_show.cpp keeps between frames. On the GPU: a streaming texture
    // of the frame's size, which dies with the renderer. Without one: the
    // surface the last fill went into and its size, since only the same one
    // still holds it, and a frame's stretch where the surface's pixels are
    // laid out otherwise.
    SDL_Texture* pTexture = nullptr;
    int nTextureWidth = 0;
    int nTextureHeight = 0;
    SDL_Surface* pFilledSurface = nullptr;
    int nFilledWidth = 0;
    int nFilledHeight = 0;
    std::vector<std::uint32_t> adwConverted;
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

// Starts SDL's video on first use; false when there is no video at all.
bool W32EnsureVideo();

// Closes SDL's video, if it was started, and SDL.
void W32StopVideo();

// True when SDL's video is not started or runs on a driver whose windows
// nobody sees (its dummy and offscreen drivers).
bool W32VideoIsUnseen();

// The class of that name or atom, or null.
W32Class* W32FindClass(LPCSTR lpszName);

// Unregisters every class; their windows are gone.
void W32ForgetClasses();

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

// Fills the client area with a grey (the default WM_PAINT) and shows it;
// false when there is nothing to draw with.
bool W32ShowGrey(W32Window* pWnd, Uint8 byGrey);

// Once the window manager has framed a shown window, shrinks the SDL window
// (the client area) so that the frame keeps the outer rectangle it was given.
void W32FitInsideFrame(W32Window* pWnd, int nOuterX, int nOuterY, int nOuterWidth, int nOuterHeight);

// Sends WM_SIZE when the client size or the minimised state has changed since
// the last one, and marks the window for repainting. nState is SIZE_* as an
// event reported it, or -1 to ask SDL.
void W32NoteResize(W32Window* pWnd, int nState = -1);

// The refresh rate must be read again: the window (or, for null, every
// window) may be on another display or in another mode.
void W32ForgetRefreshRate(W32Window* pWnd);

// Input as the events tell it, not as the devices are now (w32_event.cpp):
// a message posted for an event carries the state of the event's moment.
struct W32InputState {
    Uint16 nMod = 0;        // the keyboard's modifiers
    Uint32 nButtons = 0;    // SDL_BUTTON masks
    POINT ptCursor = {0, 0};
    DWORD dwTime = 0;       // SDL ticks of the latest event; 0 before any
};
const W32InputState& W32InputNow();

// Turns one SDL event into messages: input is posted, window changes are sent.
void W32TranslateEvent(const SDL_Event& ev);

// The character TranslateMessage makes of a key, 0 for none (US layout).
char W32KeyChar(WPARAM wVk, Uint16 nMod);

// Queues a message with the keyboard's modifiers of its moment; false when
// the queue has no room for it: an input message is then lost, and
// PostMessageA fails.
bool W32Post(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, Uint16 nMod);

// Queues a WM_MOUSEMOVE, or merges it into one still unread, as Windows does.
void W32PostMouseMove(HWND hWnd, WPARAM wKeys, LPARAM lParam, Uint16 nMod);

// What is on screen in the window may no longer be the last frame shown
// (W32ScreenEpoch); every such change goes through here.
void W32BumpEpoch(W32Window* pWnd);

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
