// SDL's video, started on the first call that needs a window and set up
// the way the layer's windows need it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "w32_internal.h"
#include "w32_page.h"
#include "w32_wayland.h"
#include "w32_x11.h"

static bool g_bVideo = false;

bool W32EnsureVideo()
{
    if (g_bVideo)
        return true;
    // The layer decides when windows close: the last one closing is a WM_CLOSE,
    // not a quit request.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A press that gives a window the focus is delivered, as on Windows;
    // SDL's X11 driver would drop any press within 10 ms of a FocusIn.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Window surfaces (the message box, windows without a GPU) are plain
    // memory shown through the display's own framebuffer; backing them with a
    // GL renderer would load a GL stack just to copy pixels. SDL's Wayland
    // driver has no other kind, so there the layer brings its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The desktop matches windows to the program's launcher by this name:
    // Wayland's app id, X11's WM_CLASS. A user's choice stands.
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", W32_APP_ID, 0);
    setenv("SDL_VIDEO_X11_WMCLASS", W32_APP_ID, 0);
    W32X11Prepare();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "win32: SDL video is not available: %s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a game
    // running where nobody can see it is no use. Asked for by name (tests,
    // SDL_VIDEODRIVER), they are fine.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && W32VideoIsUnseen()) {
        std::fprintf(stderr, "win32: there is no display to open windows on (is DISPLAY or WAYLAND_DISPLAY set?)\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Characters come from TranslateMessage, not from the input method.
    SDL_StopTextInput();
    W32X11Start();
    W32PageStart();
    g_bVideo = true;
    return true;
}

bool W32VideoIsUnseen()
{
    const char* pszDriver = SDL_GetCurrentVideoDriver();
    return pszDriver == nullptr || std::strcmp(pszDriver, "offscreen") == 0 || std::strcmp(pszDriver, "dummy") == 0;
}

void W32StopVideo()
{
    if (g_bVideo) {
        W32WaylandStop();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_bVideo = false;
    }
    SDL_Quit();
}
