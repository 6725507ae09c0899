// X errors in a real X server: one about a window of ours that is already
// gone must not end the process, whichever connection it comes on (SDL
// keeps a second one for waking its event loop); any other error still
// reaches the handler that was there before the layer's.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <string>

#include "w32_internal.h"
#include "w32_sdl.h"
#include "skip.h"
#include "xharness.h"

namespace {

bool g_bEarlierHandlerCalled = false;

int EarlierHandler(Display*, XErrorEvent*)
{
    g_bEarlierHandlerCalled = true;
    return 0;
}

LRESULT CALLBACK PlainProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Runs in a child of its own (a death test), so that the layer's first start
// of SDL's video comes after the test's own error handler: exits 0 when the
// error about the gone window was dropped and the foreign one was passed on.
[[noreturn]] void ProvokeErrors(const std::string& sDisplay)
{
    setenv("DISPLAY", sDisplay.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    XSetErrorHandler(EarlierHandler);

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "XErrorProbe";
    RegisterClassExA(&wc);
    const HWND hWnd =
        CreateWindowExA(0, "XErrorProbe", "X errors", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, NULL, NULL, NULL, NULL);
    if (hWnd == NULL)
        std::_Exit(10);
    ShowWindow(hWnd, SW_SHOW);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(W32SdlWindow(hWnd), &info) || info.subsystem != SDL_SYSWM_X11)
        std::_Exit(11);
    Display* pSdlDisplay = info.info.x11.display;
    const Window wGone = info.info.x11.window;
    DestroyWindow(hWnd);

    // A request on SDL's own connection and one on another, as SDL's wake-up
    // message sent just after the window went would be.
    XMapWindow(pSdlDisplay, wGone);
    XSync(pSdlDisplay, False);
    Display* pOther = XOpenDisplay(sDisplay.c_str());
    if (pOther == nullptr)
        std::_Exit(12);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = wGone;
    event.xclient.format = 8;
    XSendEvent(pOther, wGone, False, NoEventMask, &event);
    XSync(pOther, False);
    if (g_bEarlierHandlerCalled)
        std::_Exit(13);

    // A window that was never ours: not the layer's business.
    XMapWindow(pOther, 0x3FFFFF);
    XSync(pOther, False);
    XCloseDisplay(pOther);
    const bool bPassedOn = g_bEarlierHandlerCalled;
    W32Shutdown();  // closes SDL's connections, which reads what is left on them
    std::_Exit(bPassedOn ? 0 : 14);
}

}  // namespace

TEST(XErrors, AnErrorAboutAWindowThatIsGoneIsDroppedAndOthersArePassedOn)
{
    std::string sWhy;
    auto pServer = xh::XServer::Start(false, &sWhy);
    if (!pServer)
        SKIP_OR_FAIL(sWhy);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(ProvokeErrors(pServer->Name()), ::testing::ExitedWithCode(0), "");
}
