// The application shell headless: the real window procedure and message loop,
// fed with SDL input events as the platform would deliver them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

#include "app.h"
#include "board.h"
#include "d9_offscreen.h"
#include "graphics.h"
#include "random.h"
#include "w32_sdl.h"
#include "w32_testing.h"

namespace fs = std::filesystem;

namespace {

const HINSTANCE INSTANCE = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x00400000));

int AcceptBox(HWND, LPCSTR, LPCSTR, UINT)
{
    return IDOK;
}

using Lamps = std::set<std::pair<int, int>>;

Lamps LitLamps()
{
    Lamps lit;
    for (int c = 0; c < BOARD_MAX; c++)
        for (int r = 0; r < BOARD_MAX; r++)
            if (g_anLamp[c][r])
                lit.insert({c, r});
    return lit;
}

// The board of seed 0: 10 x 5, left edge 200, top edge 180.
Lamps SeedZeroBoard()
{
    std::memset(g_anLamp, 0, sizeof g_anLamp);
    std::memset(g_anMoveX, 0, sizeof g_anMoveX);
    std::memset(g_anMoveY, 0, sizeof g_anMoveY);
    g_nCount = 0;
    RandSeed(0);
    ScrambleBoard();
    return LitLamps();
}

Lamps AfterMove(Lamps lamps, int nCol, int nRow)
{
    for (int c = nCol - 1; c <= nCol + 1; c++)
        for (int r = nRow - 1; r <= nRow + 1; r++)
            if (c >= 0 && c < g_nCols && r >= 0 && r < g_nRows && !lamps.erase({c, r}))
                lamps.insert({c, r});
    return lamps;
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);  // no GL stack to load
        W32SetMessageBoxHook(AcceptBox);
        m_oldDir = fs::current_path();
        fs::current_path(ASSETS_DIR);

        // WinMain's start-up, without its loop, so each test can drive the loop.
        RegisterWindowClass(INSTANCE);
        CreateMainWindow(INSTANCE);
        ASSERT_NE(g_hWnd, nullptr);
        ShowWindow(g_hWnd, SW_SHOWDEFAULT);
        UpdateWindow(g_hWnd);
        InitD3D();
        ASSERT_NE(g_pd3dDevice, nullptr);
        SetClientSize(640, 480);
        m_scrambled = SeedZeroBoard();
        Drain();
    }

    void TearDown() override
    {
        if (IsWindow(g_hWnd))
            DestroyWindow(g_hWnd);
        Drain();
        UnregisterClassA("Ossaline", INSTANCE);
        g_hWnd = NULL;
        W32SetMessageBoxHook(nullptr);
        fs::current_path(m_oldDir);
    }

    // With no window manager the outer size is the client size.
    static void SetClientSize(int nWidth, int nHeight)
    {
        MoveWindow(g_hWnd, 100, 100, nWidth, nHeight, TRUE);
        RECT rect;
        ASSERT_TRUE(GetClientRect(g_hWnd, &rect));
        ASSERT_EQ(rect.right - rect.left, nWidth);
        ASSERT_EQ(rect.bottom - rect.top, nHeight);
    }

    // Handles every waiting message as the loop would, drawing no frame.
    static void Drain()
    {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    static Uint32 WindowId() { return SDL_GetWindowID(W32SdlWindow(g_hWnd)); }

    static void PushButton(Uint8 nButton, int x, int y, Uint8 nClicks = 1)
    {
        for (Uint32 nType : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event ev;
            std::memset(&ev, 0, sizeof ev);
            ev.type = nType;
            ev.button.windowID = WindowId();
            ev.button.button = nButton;
            ev.button.state = nType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = nClicks;
            ev.button.x = x;
            ev.button.y = y;
            ASSERT_EQ(SDL_PushEvent(&ev), 1);
        }
    }

    static void PushKey(SDL_Keycode nKey, SDL_Scancode nScan)
    {
        for (Uint32 nType : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event ev;
            std::memset(&ev, 0, sizeof ev);
            ev.type = nType;
            ev.key.windowID = WindowId();
            ev.key.state = nType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.key.keysym.sym = nKey;
            ev.key.keysym.scancode = nScan;
            ASSERT_EQ(SDL_PushEvent(&ev), 1);
        }
    }

    static void PushClose()
    {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = WindowId();
        ev.window.event = SDL_WINDOWEVENT_CLOSE;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }

    Lamps m_scrambled;
    fs::path m_oldDir;
};

struct PressCase {
    int x, y;
    bool bHit;
    int nCol, nRow;
};

}  // namespace

TEST_F(Shell, LeftPressesOnAndOffTheBoard)
{
    const PressCase cases[] = {
        {199, 180, false, 0, 0}, {200, 179, false, 0, 0}, {200, 180, true, 0, 0},  {223, 203, true, 0, 0},
        {224, 204, true, 1, 1},  {440, 250, true, 10, 2}, {440, 300, true, 10, 5}, {441, 300, false, 0, 0},
        {440, 301, false, 0, 0}, {5, 470, false, 0, 0},   {639, 0, false, 0, 0},
    };
    for (const PressCase& pc : cases) {
        SCOPED_TRACE(testing::Message() << "press at " << pc.x << "," << pc.y);
        RestartBoard();
        PushButton(SDL_BUTTON_LEFT, pc.x, pc.y);
        Drain();
        EXPECT_EQ(g_nMouseX, pc.x);
        EXPECT_EQ(g_nMouseY, pc.y);
        EXPECT_EQ(g_nCount, pc.bHit ? 1 : 0);
        EXPECT_EQ(LitLamps(), pc.bHit ? AfterMove(m_scrambled, pc.nCol, pc.nRow) : m_scrambled);
    }
}

TEST_F(Shell, ADoubleClickIsTwoMoves)
{
    PushButton(SDL_BUTTON_LEFT, 300, 220, 1);
    PushButton(SDL_BUTTON_LEFT, 300, 220, 2);
    Drain();
    EXPECT_EQ(g_nCount, 2);
    EXPECT_EQ(LitLamps(), m_scrambled) << "the two moves cancel";
}

TEST_F(Shell, RightPressRestoresTheScramble)
{
    PushButton(SDL_BUTTON_LEFT, 210, 190);
    PushButton(SDL_BUTTON_LEFT, 330, 250);
    Drain();
    ASSERT_EQ(g_nCount, 2);
    ASSERT_NE(LitLamps(), m_scrambled);

    PushButton(SDL_BUTTON_RIGHT, 5, 5);  // off the board: still a restart
    Drain();
    EXPECT_EQ(g_nCount, 0);
    EXPECT_EQ(LitLamps(), m_scrambled);
    EXPECT_EQ(g_nMouseX, 330) << "a right press leaves the last left position";

    PushButton(SDL_BUTTON_RIGHT, 300, 200);
    PushButton(SDL_BUTTON_LEFT, 210, 190);
    Drain();
    EXPECT_EQ(g_nCount, 1);
}

// The back buffer is stretched over the client area, so presses are scaled
// back before the hit test: the lamp under the pointer is the one toggled.
TEST_F(Shell, PressesFollowTheStretchedBoard)
{
    struct SizeCase {
        int nWidth, nHeight;
    };
    for (const SizeCase sc : {SizeCase{1280, 960}, SizeCase{648, 514}, SizeCase{320, 240}, SizeCase{1000, 500}}) {
        SCOPED_TRACE(testing::Message() << "client " << sc.nWidth << "x" << sc.nHeight);
        SetClientSize(sc.nWidth, sc.nHeight);
        Drain();
        RestartBoard();
        // The middle of lamp (3, 2): back-buffer (272 + 11, 228 + 11).
        PushButton(SDL_BUTTON_LEFT, (283 * sc.nWidth + 320) / 640, (239 * sc.nHeight + 240) / 480);
        Drain();
        EXPECT_EQ(g_nCount, 1);
        EXPECT_EQ(LitLamps(), AfterMove(m_scrambled, 3, 2));
    }
}

TEST_F(Shell, MessagesGoAheadOfFramesAndEscapeEndsTheLoop)
{
    Render();
    const unsigned nPresents = D9PresentCount(g_pd3dDevice);
    PushButton(SDL_BUTTON_LEFT, 210, 190);
    PushButton(SDL_BUTTON_LEFT, 330, 250);
    PushButton(SDL_BUTTON_LEFT, 400, 280);
    PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);

    MessageLoop();
    EXPECT_EQ(g_nCount, 3) << "every waiting press is handled";
    EXPECT_EQ(D9PresentCount(g_pd3dDevice), nPresents) << "no frame while messages wait, none after the quit";
    // Escape ends the loop only: the window and the graphics objects stay.
    EXPECT_TRUE(IsWindow(g_hWnd));
    EXPECT_NE(g_pD3D, nullptr);
    EXPECT_NE(g_pd3dDevice, nullptr);
    EXPECT_FALSE(UnregisterClassA("Ossaline", INSTANCE)) << "the class still has its window";
}

TEST_F(Shell, OtherKeysDoNothing)
{
    PushKey(SDLK_a, SDL_SCANCODE_A);
    PushKey(SDLK_SPACE, SDL_SCANCODE_SPACE);
    PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
    Drain();
    EXPECT_EQ(LitLamps(), m_scrambled);
    EXPECT_EQ(g_nCount, 0);
    EXPECT_NE(g_pD3D, nullptr);
}

TEST_F(Shell, ClosingTheWindowReleasesGraphicsAndQuits)
{
    PushClose();
    const WPARAM wExit = MessageLoop();  // a frame after the release would crash here
    EXPECT_EQ(wExit, 0u);
    EXPECT_FALSE(IsWindow(g_hWnd));
    EXPECT_EQ(g_pD3D, nullptr);
    EXPECT_EQ(g_pd3dDevice, nullptr);
    EXPECT_EQ(g_pSprite, nullptr);
    EXPECT_EQ(g_pFont, nullptr);
    EXPECT_EQ(g_pTexBackground, nullptr);
    EXPECT_EQ(g_pTexLamp, nullptr);
    EXPECT_TRUE(UnregisterClassA("Ossaline", INSTANCE));
}
