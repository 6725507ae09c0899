// Windows as SDL windows: hidden until shown, painted through their surface,
// framed by the window manager, and the screen epoch that tells Present the
// window's pixels went.
#include <algorithm>
#include <cstring>

#include "w32_fixture.h"

namespace {

using WindowTest = W32Test;

TEST_F(WindowTest, TheSdlWindowIsHiddenUntilShown)
{
    HWND hWnd = MakeWindow("W32Test");
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(W32SdlWindow(hWnd)) & SDL_WINDOW_HIDDEN);
    ShowWindow(hWnd, SW_SHOWDEFAULT);
    EXPECT_FALSE(SDL_GetWindowFlags(W32SdlWindow(hWnd)) & SDL_WINDOW_HIDDEN);
}

// Details the documentation leaves open, where Wine chose otherwise: its
// CreateWindowExA of an unknown class sets ERROR_CLASS_DOES_NOT_EXIST, its
// DestroyWindow of a dead handle ERROR_ACCESS_DENIED, and a refused WM_CREATE
// gets only WM_NCDESTROY. Ours alone, so kept out of the suite run under Wine.
TEST_F(WindowTest, ErrorCodesAndARefusedCreationsMessagesAreOurOwn)
{
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

    HWND hGone = MakeWindow("W32Test");
    ASSERT_TRUE(DestroyWindow(hGone));
    EXPECT_FALSE(DestroyWindow(hGone));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    g_aLog.clear();
    g_fnAnswer = [](HWND, UINT uMsg, WPARAM, LPARAM, LRESULT* plResult) {
        *plResult = -1;
        return uMsg == WM_CREATE;
    };
    EXPECT_EQ(MakeWindow("W32Test"), nullptr);
    g_fnAnswer = nullptr;
    EXPECT_EQ(LoggedMessages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, DefaultPaintFillsTheClientAreaWithTheClassBrush)
{
    // The dummy driver has no GPU: the window is drawn through its surface, which we can read.
    EXPECT_EQ(W32SdlRenderer(m_hWnd), nullptr);
    SDL_Surface* pSurface = W32SdlSurface(m_hWnd);
    ASSERT_NE(pSurface, nullptr);
    // A colour other than the brush's, so that white pixels afterwards can only come from the
    // paint.
    SDL_FillRect(pSurface, nullptr, SDL_MapRGB(pSurface->format, 10, 20, 30));

    const unsigned nEpoch = W32ScreenEpoch(m_hWnd);
    SendMessageA(m_hWnd, WM_PAINT, 0, 0);
    EXPECT_NE(W32ScreenEpoch(m_hWnd), nEpoch);
    // The same surface as before, so the pixels read below are the ones filled above.
    ASSERT_EQ(W32SdlSurface(m_hWnd), pSurface);
    ASSERT_EQ(SDL_LockSurface(pSurface), 0);
    for (const SDL_Point pt : {SDL_Point{0, 0}, SDL_Point{pSurface->w - 1, pSurface->h - 1}, SDL_Point{100, 50}}) {
        // Rows are pitch bytes apart, which can be more than the width times the pixel size.
        const auto* pRow = static_cast<const Uint8*>(pSurface->pixels) + pt.y * pSurface->pitch;
        // Zeroed first because a pixel may have fewer than four bytes, and memcpy then leaves the
        // rest alone.
        Uint32 dwPixel = 0;
        std::memcpy(&dwPixel, pRow + pt.x * pSurface->format->BytesPerPixel, pSurface->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(dwPixel, pSurface->format, &r, &g, &b);
        // White packs to 0xFFFFFF; in a format with 8 bits a channel, the earlier fill would give
        // 0x0A141E.
        EXPECT_EQ((r << 16) | (g << 8) | b, 0xFFFFFF) << pt.x << "," << pt.y;
    }
    SDL_UnlockSurface(pSurface);
}

TEST_F(WindowTest, WithoutAFrameTheClientAreaIsTheWindowAndAMoveIsAScreenChange)
{
    // The window manager frames an SDL window from outside: the window
    // rectangle is the client area, where Windows' would add its own frame.
    RECT rect;
    ASSERT_TRUE(GetClientRect(m_hWnd, &rect));
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 240);

    const unsigned nEpoch = W32ScreenEpoch(m_hWnd);
    ASSERT_TRUE(MoveWindow(m_hWnd, 10, 20, 400, 300, TRUE));
    EXPECT_NE(W32ScreenEpoch(m_hWnd), nEpoch);
    ASSERT_TRUE(GetClientRect(m_hWnd, &rect));
    EXPECT_EQ(rect.right, 400);
    EXPECT_EQ(rect.bottom, 300);
}

TEST_F(WindowTest, TheDesktopIsNoSdlWindow)
{
    HWND hDesktop = GetDesktopWindow();
    EXPECT_EQ(W32SdlWindow(hDesktop), nullptr);
    EXPECT_EQ(W32SdlRenderer(hDesktop), nullptr);
    EXPECT_EQ(W32SdlSurface(hDesktop), nullptr);
}

TEST_F(WindowTest, DestroyingSendsNothingBeforeWmDestroyAndFreesTheSdlWindow)
{
    ASSERT_TRUE(DestroyWindow(m_hWnd));
    EXPECT_EQ(LoggedMessages(m_hWnd), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(W32SdlWindow(m_hWnd), nullptr);
    EXPECT_EQ(W32ScreenEpoch(m_hWnd), 0u);
}

TEST_F(WindowTest, ScreenChangesBumpTheEpochAndAskForPaint)
{
    struct Case {
        const char* pszName;
        std::function<void()> fnChange;
        WPARAM wSize;  // the WM_SIZE expected, or ~0 for none
    };
    SDL_Window* pWindow = W32SdlWindow(m_hWnd);
    // The cases share one window and run in this order: the 500 x 400 set by the second is still
    // the size that the restored case checks. An exposure changes no size, hence no WM_SIZE.
    const Case aCases[] = {
        {"exposed", [&] { PushWindowEvent(m_hWnd, SDL_WINDOWEVENT_EXPOSED); }, ~WPARAM{0}},
        {"resized", [&] { SDL_SetWindowSize(pWindow, 500, 400); }, SIZE_RESTORED},
        {"minimised", [&] { PushWindowEvent(m_hWnd, SDL_WINDOWEVENT_MINIMIZED); }, SIZE_MINIMIZED},
        {"restored", [&] { PushWindowEvent(m_hWnd, SDL_WINDOWEVENT_RESTORED); }, SIZE_RESTORED},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        g_aLog.clear();
        // Read before the change and compared after Take, so it does not matter which of the two
        // steps moves the epoch.
        const unsigned nEpoch = W32ScreenEpoch(m_hWnd);
        c.fnChange();
        const std::vector<MSG> aMsg = Take();
        EXPECT_NE(W32ScreenEpoch(m_hWnd), nEpoch);
        const bool bPainted = std::any_of(aMsg.begin(), aMsg.end(), [](const MSG& m) { return m.message == WM_PAINT; });
        // A minimised window has nothing to paint. The ~0 of the exposed case also differs from
        // SIZE_MINIMIZED, so a paint is expected there.
        EXPECT_EQ(bPainted, c.wSize != SIZE_MINIMIZED);
        // WM_PAINT is looked for among the messages taken from the queue, but WM_SIZE in the log,
        // because it is sent straight to the window procedure.
        const auto it = std::find_if(g_aLog.begin(), g_aLog.end(), [](const W32Logged& l) { return l.uMsg == WM_SIZE; });
        if (c.wSize == ~WPARAM{0}) {
            EXPECT_EQ(it, g_aLog.end());
            continue;
        }
        ASSERT_NE(it, g_aLog.end());
        EXPECT_EQ(it->wParam, c.wSize);
        RECT rect;
        GetClientRect(m_hWnd, &rect);
        EXPECT_EQ(it->lParam, MAKELPARAM(rect.right, rect.bottom));
        if (c.wSize == SIZE_RESTORED) {
            EXPECT_EQ(rect.right, 500);
        }
    }
}

}  // namespace
