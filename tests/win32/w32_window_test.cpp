// Classes, window creation and destruction, geometry and default painting.
#include <algorithm>
#include <cstring>

#include "w32_fixture.h"

namespace {

using WindowTest = W32Test;

// Index of the first uMsg in the log at or after nFrom, or -1.
int Find(const std::vector<UINT>& aMsg, UINT uMsg, size_t nFrom = 0)
{
    // An nFrom at or past the end gives -1, like a message that is not there. The result is a
    // position in aMsg itself, so it fits another list only where the two hold the same entries up
    // to that point.
    for (size_t i = nFrom; i < aMsg.size(); ++i)
        if (aMsg[i] == uMsg)
            return static_cast<int>(i);
    return -1;
}

TEST_F(WindowTest, RegistrationCopiesTheRecordAndRefusesBadOnes)
{
    // The class keeps its own copy: the caller's record and name buffer may go.
    char szName[] = "W32TestCopy";
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = szName;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    std::memset(&wc, 0, sizeof wc);
    // Both names have 11 characters, so with its terminator the new one exactly fills the 12-byte
    // buffer; a longer one would overrun it.
    std::strcpy(szName, "Overwritten");
    HWND hWnd = MakeWindow("W32TestCopy");
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(Logged(WM_CREATE));  // the copied procedure got the creation
    DestroyWindow(hWnd);
    EXPECT_TRUE(UnregisterClassA("W32TestCopy", NULL));

    // Names compare without case.
    wc.cbSize = sizeof wc;
    // The memset above cleared the whole record, so every field the class needs is set again.
    wc.lpfnWndProc = RecordingProc;
    // Differs only in case from W32Test, the class of the fixture's window, so this must count as
    // a duplicate.
    wc.lpszClassName = "w32TEST";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    wc.lpszClassName = "W32TestSize";
    wc.cbSize = sizeof wc - 4;
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    // Creating a window by that name shows that the refused registration left no class behind.
    EXPECT_EQ(CreateWindowExA(0, "W32TestSize", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL), nullptr);

    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowTest, UnregisteringWaitsForTheLastWindow)
{
    // m_hWnd is a window of this class and still alive, so the class is held.
    EXPECT_FALSE(UnregisterClassA("W32Test", NULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    ASSERT_TRUE(DestroyWindow(m_hWnd));
    EXPECT_TRUE(UnregisterClassA("W32Test", NULL));
    // The second attempt finds no class at all, and so fails with a different error from the one
    // given while a window existed.
    EXPECT_FALSE(UnregisterClassA("W32Test", NULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_NE(RegisterTestClass("W32Test", 0), 0);  // the name is free again
}

TEST_F(WindowTest, CreationShowAndUpdateSendTheirMessagesInOrder)
{
    int nParam = 0;
    CREATESTRUCTA csSeen{};
    g_fnAnswer = [&](HWND, UINT uMsg, WPARAM, LPARAM lParam, LRESULT*) {
        // The structure belongs to the creation call, so it is copied while the message is being
        // handled. The copy is shallow: lpszClass and lpCreateParams are still the creator's
        // pointers.
        if (uMsg == WM_CREATE)
            csSeen = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
        return false;
    };
    HWND hWnd = MakeWindow("W32Test", &nParam);
    // The lambda refers to this test's locals, so it is dropped before the first ASSERT, which on
    // failure would leave the test with g_fnAnswer still pointing at them.
    g_fnAnswer = nullptr;
    ASSERT_NE(hWnd, nullptr);
    const std::vector<UINT> aCreate = LoggedMessages(hWnd);
    ASSERT_FALSE(aCreate.empty());
    EXPECT_EQ(aCreate[0], static_cast<UINT>(WM_NCCREATE));
    // Index 0 is taken by WM_NCCREATE, so greater than 0 means both present and later; Find's -1
    // fails too.
    EXPECT_GT(Find(aCreate, WM_CREATE), 0);
    EXPECT_EQ(Find(aCreate, WM_SHOWWINDOW), -1);
    EXPECT_EQ(Find(aCreate, WM_PAINT), -1);
    EXPECT_EQ(csSeen.lpCreateParams, &nParam);
    EXPECT_STREQ(csSeen.lpszClass, "W32Test");
    EXPECT_EQ(csSeen.cx, 320);
    EXPECT_EQ(csSeen.cy, 240);
    EXPECT_TRUE(SDL_GetWindowFlags(W32SdlWindow(hWnd)) & SDL_WINDOW_HIDDEN);

    // Emptying the log makes positions in aShow usable on g_aLog below. That holds only while no
    // other window's message stands ahead of them.
    g_aLog.clear();
    EXPECT_FALSE(ShowWindow(hWnd, SW_SHOWDEFAULT));  // it was hidden
    const std::vector<UINT> aShow = LoggedMessages(hWnd);
    const int nShow = Find(aShow, WM_SHOWWINDOW);
    ASSERT_GE(nShow, 0);
    EXPECT_EQ(g_aLog[static_cast<size_t>(nShow)].wParam, static_cast<WPARAM>(TRUE));
    const int nSize = Find(aShow, WM_SIZE, static_cast<size_t>(nShow));
    ASSERT_GT(nSize, nShow);
    RECT rect;
    ASSERT_TRUE(GetClientRect(hWnd, &rect));
    EXPECT_EQ(g_aLog[static_cast<size_t>(nSize)].lParam, MAKELPARAM(rect.right, rect.bottom));
    EXPECT_EQ(Find(aShow, WM_PAINT), -1);  // painting waits for UpdateWindow or the queue
    EXPECT_FALSE(SDL_GetWindowFlags(W32SdlWindow(hWnd)) & SDL_WINDOW_HIDDEN);

    g_aLog.clear();
    EXPECT_TRUE(UpdateWindow(hWnd));
    // The whole list is compared, so a second paint or a stray message would fail here as well.
    EXPECT_EQ(LoggedMessages(hWnd), std::vector<UINT>{WM_PAINT});  // sent during the call
    g_aLog.clear();
    UpdateWindow(hWnd);  // nothing is invalid any more
    EXPECT_TRUE(g_aLog.empty());
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(WindowTest, ACreationHandlerCanRefuseTheWindow)
{
    struct Case {
        UINT uRefuse;
        LRESULT lRefusal;
        std::vector<UINT> aTail;  // the messages after the refusal
    };
    // A window refused at WM_NCCREATE never reached WM_CREATE, so it gets no WM_DESTROY, only
    // WM_NCDESTROY. Refused at WM_CREATE, it gets both. The refusing answers differ too: FALSE for
    // the first, -1 for the second.
    const Case aCases[] = {
        {WM_NCCREATE, FALSE, {WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.uRefuse);
        g_aLog.clear();
        g_fnAnswer = [&](HWND, UINT uMsg, WPARAM, LPARAM, LRESULT* plResult) {
            if (uMsg != c.uRefuse)
                return false;
            *plResult = c.lRefusal;
            return true;
        };
        EXPECT_EQ(MakeWindow("W32Test"), nullptr);
        // The refused creation returns no handle to pick messages by, so the log is taken for all
        // windows.
        std::vector<UINT> aMsg = LoggedMessages();
        // Guards the unsigned subtraction below, which would wrap on a shorter list.
        ASSERT_GE(aMsg.size(), c.aTail.size() + 1);
        // With the two-message tail of WM_CREATE and five messages logged, index 5 - 2 - 1 = 2
        // must be the refusal, and the last two the tail.
        EXPECT_EQ(aMsg[aMsg.size() - c.aTail.size() - 1], c.uRefuse);
        EXPECT_EQ(std::vector<UINT>(aMsg.end() - static_cast<long>(c.aTail.size()), aMsg.end()), c.aTail);
    }
    g_fnAnswer = nullptr;
    // The fixture's own window has to go first, since it alone would keep the class from being
    // unregistered.
    DestroyWindow(m_hWnd);
    EXPECT_TRUE(UnregisterClassA("W32Test", NULL));  // the refused windows hold no count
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

TEST_F(WindowTest, GeometryFollowsMoveWindow)
{
    // No window manager frames the window here: the client area is all of it.
    RECT rect;
    ASSERT_TRUE(GetWindowRect(m_hWnd, &rect));
    EXPECT_EQ(rect.left, 200);
    EXPECT_EQ(rect.top, 150);
    // Right and bottom are exclusive: 200 + 320 = 520 and 150 + 240 = 390.
    EXPECT_EQ(rect.right, 520);
    EXPECT_EQ(rect.bottom, 390);
    ASSERT_TRUE(GetClientRect(m_hWnd, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 240);

    const unsigned nEpoch = W32ScreenEpoch(m_hWnd);
    ASSERT_TRUE(MoveWindow(m_hWnd, 10, 20, 400, 300, TRUE));
    EXPECT_NE(W32ScreenEpoch(m_hWnd), nEpoch);
    bool bSized = false;
    // Any matching entry will do, as other messages may be logged around it. The width is in the
    // low word and the height in the high one, so 400 x 300 is 0x012C0190.
    for (const W32Logged& logged : g_aLog)
        if (logged.uMsg == WM_SIZE && logged.lParam == MAKELPARAM(400, 300))
            bSized = true;
    EXPECT_TRUE(bSized);
    ASSERT_TRUE(GetWindowRect(m_hWnd, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 410);
    EXPECT_EQ(rect.bottom, 320);
    ASSERT_TRUE(GetClientRect(m_hWnd, &rect));
    EXPECT_EQ(rect.right, 400);
    EXPECT_EQ(rect.bottom, 300);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, m_hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // bRepaint
}

TEST_F(WindowTest, TheDesktopIsAWindowButNotAnSdlOne)
{
    HWND hDesktop = GetDesktopWindow();
    ASSERT_NE(hDesktop, nullptr);
    EXPECT_EQ(GetDesktopWindow(), hDesktop);
    EXPECT_NE(hDesktop, m_hWnd);
    EXPECT_TRUE(IsWindow(hDesktop));
    EXPECT_EQ(W32SdlWindow(hDesktop), nullptr);
    EXPECT_EQ(W32SdlRenderer(hDesktop), nullptr);
    EXPECT_EQ(W32SdlSurface(hDesktop), nullptr);
    EXPECT_FALSE(DestroyWindow(hDesktop));
    RECT rect;
    ASSERT_TRUE(GetClientRect(hDesktop, &rect));
    EXPECT_GT(rect.right, 0);
    EXPECT_GT(rect.bottom, 0);
}

TEST_F(WindowTest, DestroyingSendsDestroyThenNcDestroyAndKillsTheHandle)
{
    PostMessageA(m_hWnd, WM_USER, 0, 0);  // dies with the window
    ASSERT_TRUE(DestroyWindow(m_hWnd));
    EXPECT_EQ(LoggedMessages(m_hWnd), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(m_hWnd));
    EXPECT_EQ(W32SdlWindow(m_hWnd), nullptr);
    EXPECT_EQ(W32ScreenEpoch(m_hWnd), 0u);
    RECT rect;
    EXPECT_FALSE(GetClientRect(m_hWnd, &rect));
    EXPECT_FALSE(ShowWindow(m_hWnd, SW_SHOW));
    EXPECT_FALSE(DestroyWindow(m_hWnd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageA(m_hWnd, WM_USER, 0, 0));
    // Cleared so that an empty log afterwards proves the send reached no window procedure.
    g_aLog.clear();
    EXPECT_EQ(SendMessageA(m_hWnd, WM_USER, 0, 0), 0);
    EXPECT_TRUE(g_aLog.empty());
    MSG msg;
    // No window or message filter, so the WM_USER posted at the start would turn up here had it
    // outlived its window.
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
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
