// SDL input turned into mouse, key and close messages, and an exposure's
// repaint in the queue.
#include <algorithm>

#include "w32_fixture.h"

namespace {

using MessageTest = W32Test;

TEST_F(MessageTest, ADueRepaintDoesNotHoldTheQuitMessageBack)
{
    PushWindowEvent(m_hWnd, SDL_WINDOWEVENT_EXPOSED);
    PostQuitMessage(0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(MessageTest, EscapeGivesKeyDownThenItsCharacterThenQuit)
{
    // The program's handling: Escape posts the quit message.
    g_fnAnswer = [](HWND, UINT uMsg, WPARAM wParam, LPARAM, LRESULT*) {
        if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE)
            PostQuitMessage(0);
        return false;
    };
    PushKey(m_hWnd, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, true);
    std::vector<MSG> aMsg;
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        aMsg.push_back(msg);
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ASSERT_EQ(MessageNumbers(aMsg), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_QUIT}));
    EXPECT_EQ(aMsg[0].wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_EQ(aMsg[1].wParam, 0x1Bu);
    EXPECT_EQ(aMsg[1].hwnd, m_hWnd);
    EXPECT_EQ(LoggedMessages(), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
}

TEST_F(MessageTest, ButtonPositionsPackIntoUnsignedHalves)
{
    const SDL_Point aPoints[] = {{0, 0}, {1, 2}, {639, 479}, {32767, 32768}, {65535, 65535}};
    for (const SDL_Point& pt : aPoints) {
        SCOPED_TRACE(testing::Message() << pt.x << "," << pt.y);
        PushButton(m_hWnd, SDL_BUTTON_LEFT, true, pt.x, pt.y);
        PushButton(m_hWnd, SDL_BUTTON_LEFT, false, pt.x, pt.y);
        PushButton(m_hWnd, SDL_BUTTON_RIGHT, true, pt.x, pt.y);
        PushButton(m_hWnd, SDL_BUTTON_RIGHT, false, pt.x, pt.y);
        const std::vector<MSG> aMsg = Take();
        ASSERT_EQ(MessageNumbers(aMsg),
                  (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}));
        for (const MSG& msg : aMsg) {
            EXPECT_EQ(msg.hwnd, m_hWnd);
            EXPECT_EQ(msg.lParam, static_cast<LPARAM>((static_cast<DWORD>(pt.y) << 16) | static_cast<DWORD>(pt.x)));
            EXPECT_EQ(LOWORD(msg.lParam), pt.x);
            EXPECT_EQ(HIWORD(msg.lParam), pt.y);
        }
    }
}

TEST_F(MessageTest, MouseMessagesCarryTheButtonsAndModifiersOfTheirMoment)
{
    PushButton(m_hWnd, SDL_BUTTON_RIGHT, true, 5, 5);
    PushButton(m_hWnd, SDL_BUTTON_LEFT, true, 6, 6);
    PushMotion(m_hWnd, 7, 7);
    PushButton(m_hWnd, SDL_BUTTON_LEFT, false, 8, 8);
    PushButton(m_hWnd, SDL_BUTTON_RIGHT, false, 8, 8);
    PushKey(m_hWnd, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, true);
    PushKey(m_hWnd, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LSHIFT | KMOD_LCTRL, true);
    PushButton(m_hWnd, SDL_BUTTON_LEFT, true, 9, 9);
    PushKey(m_hWnd, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LCTRL, false);
    PushKey(m_hWnd, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE, false);
    PushButton(m_hWnd, SDL_BUTTON_LEFT, false, 9, 9);

    std::vector<MSG> aMouse;
    for (const MSG& msg : Take())
        if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP)
            aMouse.push_back(msg);
    const std::vector<std::pair<UINT, WPARAM>> aExpected = {
        {WM_RBUTTONDOWN, MK_RBUTTON},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
        {WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON},
        {WM_LBUTTONUP, MK_RBUTTON},
        {WM_RBUTTONUP, 0},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL},
        {WM_LBUTTONUP, 0},
    };
    ASSERT_EQ(aMouse.size(), aExpected.size());
    for (size_t i = 0; i < aMouse.size(); ++i) {
        EXPECT_EQ(aMouse[i].message, aExpected[i].first) << i;
        EXPECT_EQ(aMouse[i].wParam, aExpected[i].second) << i;
    }
}

TEST_F(MessageTest, UnreadMovesMergeIntoTheLatest)
{
    PushMotion(m_hWnd, 1, 1);
    PushMotion(m_hWnd, 2, 2);
    PushMotion(m_hWnd, 3, 4);
    PushButton(m_hWnd, SDL_BUTTON_LEFT, true, 3, 4);
    PushMotion(m_hWnd, 5, 6);
    const std::vector<MSG> aMsg = Take();
    ASSERT_EQ(MessageNumbers(aMsg), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE}));
    EXPECT_EQ(aMsg[0].lParam, MAKELPARAM(3, 4));
    EXPECT_EQ(aMsg[2].lParam, MAKELPARAM(5, 6));
}

TEST_F(MessageTest, DoubleClicksOnlyForClassesThatAskForThem)
{
    ASSERT_NE(RegisterTestClass("W32TestDbl", CS_DBLCLKS), 0);
    HWND hDbl = MakeWindow("W32TestDbl");
    ASSERT_NE(hDbl, nullptr);
    ShowWindow(hDbl, SW_SHOW);
    Drain();
    struct Case {
        HWND hWnd;
        std::vector<UINT> aExpected;
    };
    const Case aCases[] = {
        {m_hWnd, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {hDbl, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
    };
    for (const Case& c : aCases) {
        PushButton(c.hWnd, SDL_BUTTON_LEFT, true, 10, 10, 1);
        PushButton(c.hWnd, SDL_BUTTON_LEFT, false, 10, 10, 1);
        PushButton(c.hWnd, SDL_BUTTON_LEFT, true, 10, 10, 2);
        PushButton(c.hWnd, SDL_BUTTON_LEFT, false, 10, 10, 2);
        std::vector<UINT> aButtons;
        for (const MSG& msg : Take())
            if (msg.message != WM_PAINT)
                aButtons.push_back(msg.message);
        EXPECT_EQ(aButtons, c.aExpected);
    }
}

TEST_F(MessageTest, KeysBecomeVirtualKeysAndTranslateToCharacters)
{
    struct Case {
        SDL_Scancode nScancode;
        SDL_Keycode nSym;
        Uint16 nMod;
        UINT uDown;
        WPARAM wVk;
        UINT uChar;    // 0: no character
        WPARAM wChar;
        bool bExtended;
    };
    const Case aCases[] = {
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, WM_KEYDOWN, VK_ESCAPE, WM_CHAR, 0x1B, false},
        {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, WM_KEYDOWN, 'A', WM_CHAR, 'a', false},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, WM_KEYDOWN, 'A', WM_CHAR, 'A', false},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_CAPS, WM_KEYDOWN, 'Z', WM_CHAR, 'Z', false},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_CAPS | KMOD_RSHIFT, WM_KEYDOWN, 'Z', WM_CHAR, 'z', false},
        {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, WM_KEYDOWN, 'C', WM_CHAR, 0x03, false},
        {SDL_SCANCODE_7, SDLK_7, KMOD_NONE, WM_KEYDOWN, '7', WM_CHAR, '7', false},
        {SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, WM_KEYDOWN, '1', WM_CHAR, '!', false},
        {SDL_SCANCODE_0, SDLK_0, KMOD_NONE, WM_KEYDOWN, '0', WM_CHAR, '0', false},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, WM_KEYDOWN, VK_RETURN, WM_CHAR, 0x0D, false},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, WM_KEYDOWN, VK_SPACE, WM_CHAR, ' ', false},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, WM_KEYDOWN, VK_TAB, WM_CHAR, 0x09, false},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, WM_KEYDOWN, VK_BACK, WM_CHAR, 0x08, false},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, WM_KEYDOWN, VK_F1, 0, 0, false},
        {SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, WM_KEYDOWN, VK_F12, 0, 0, false},
        {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, WM_SYSKEYDOWN, VK_F10, 0, 0, false},  // a system key
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, WM_KEYDOWN, VK_LEFT, 0, 0, true},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, WM_KEYDOWN, VK_DOWN, 0, 0, true},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, WM_KEYDOWN, VK_SHIFT, 0, 0, false},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, WM_KEYDOWN, VK_CONTROL, 0, 0, true},
        {SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, WM_SYSKEYDOWN, VK_MENU, 0, 0, false},
        {SDL_SCANCODE_X, SDLK_x, KMOD_LALT, WM_SYSKEYDOWN, 'X', WM_SYSCHAR, 'x', false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.nScancode));
        PushKey(m_hWnd, c.nScancode, c.nSym, c.nMod, true);
        PushKey(m_hWnd, c.nScancode, c.nSym, c.nMod, false);
        std::vector<MSG> aMsg;
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            aMsg.push_back(msg);
            TranslateMessage(&msg);
        }
        std::vector<UINT> aExpected = {c.uDown};
        if (c.uChar)
            aExpected.push_back(c.uChar);
        aExpected.push_back(c.uDown == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP);
        ASSERT_EQ(MessageNumbers(aMsg), aExpected);
        EXPECT_EQ(aMsg.front().wParam, c.wVk);
        EXPECT_EQ(aMsg.back().wParam, c.wVk);
        if (c.uChar) {
            EXPECT_EQ(aMsg[1].wParam, c.wChar);
        }
        // lParam: repeat count 1; bit 24 extended; bit 30 previous state; bit 31 released.
        const auto dwDown = static_cast<DWORD>(aMsg.front().lParam);
        const auto dwUp = static_cast<DWORD>(aMsg.back().lParam);
        EXPECT_EQ(dwDown & 0xFFFF, 1u);
        EXPECT_NE((dwDown >> 16) & 0xFF, 0u);  // a scan code
        EXPECT_EQ((dwDown >> 24) & 1, c.bExtended ? 1u : 0u);
        EXPECT_EQ(dwDown >> 30, 0u);
        EXPECT_EQ(dwUp >> 30, 3u);
    }
}

// How they reach the window; what DefWindowProc makes of SC_CLOSE is in api/.
TEST_F(MessageTest, CloseBoxAndAltF4CloseAndDestroyTheWindow)
{
    struct Case {
        const char* pszName;
        std::function<void(HWND)> fnClose;
    };
    const Case aCases[] = {
        {"close box", [](HWND hWnd) { PushWindowEvent(hWnd, SDL_WINDOWEVENT_CLOSE); }},
        {"Alt+F4",
         [](HWND hWnd) {
             PushKey(hWnd, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, true);
             PushKey(hWnd, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, true);
         }},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        HWND hWnd = MakeWindow("W32Test");
        ASSERT_NE(hWnd, nullptr);
        ShowWindow(hWnd, SW_SHOW);
        Drain();
        g_aLog.clear();
        c.fnClose(hWnd);
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        const std::vector<W32Logged> aLogged = LoggedFor(hWnd);
        const auto it = std::find_if(aLogged.begin(), aLogged.end(),
                                     [](const W32Logged& l) { return l.uMsg == WM_SYSCOMMAND; });
        ASSERT_NE(it, aLogged.end());
        EXPECT_EQ(it->wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
        EXPECT_FALSE(IsWindow(hWnd));
        EXPECT_TRUE(IsWindow(m_hWnd));  // the other window stays
    }
}

TEST_F(MessageTest, AQuitRequestClosesEveryWindow)
{
    HWND hSecond = MakeWindow("W32Test");
    ASSERT_NE(hSecond, nullptr);
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
    Drain();
    EXPECT_FALSE(IsWindow(m_hWnd));
    EXPECT_FALSE(IsWindow(hSecond));
    for (HWND hWnd : {m_hWnd, hSecond}) {
        const std::vector<UINT> aMsg = LoggedMessages(hWnd);
        EXPECT_EQ(std::count(aMsg.begin(), aMsg.end(), static_cast<UINT>(WM_CLOSE)), 1);
        EXPECT_EQ(std::count(aMsg.begin(), aMsg.end(), static_cast<UINT>(WM_DESTROY)), 1);
    }
}

}  // namespace
