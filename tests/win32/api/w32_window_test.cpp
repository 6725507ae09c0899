// Classes, window creation and destruction, and geometry, as any Windows
// program sees them.
#include <algorithm>
#include <cstring>
#include <string>

#include "w32_api_fixture.h"

namespace {

using WindowTest = W32ApiTest;

// Index of the first uMsg in the log at or after nFrom, or -1.
int Find(const std::vector<UINT>& aMsg, UINT uMsg, size_t nFrom = 0)
{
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
    std::strcpy(szName, "Overwritten");
    HWND hWnd = MakeWindow("W32TestCopy");
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(Logged(WM_CREATE));  // the copied procedure got the creation
    DestroyWindow(hWnd);
    EXPECT_TRUE(UnregisterClassA("W32TestCopy", NULL));

    // Names compare without case.
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "w32TEST";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    wc.lpszClassName = "W32TestSize";
    wc.cbSize = sizeof wc - 4;
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(CreateWindowExA(0, "W32TestSize", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL), nullptr);

    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL), nullptr);
}

TEST_F(WindowTest, UnregisteringWaitsForTheLastWindow)
{
    EXPECT_FALSE(UnregisterClassA("W32Test", NULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    ASSERT_TRUE(DestroyWindow(m_hWnd));
    EXPECT_TRUE(UnregisterClassA("W32Test", NULL));
    EXPECT_FALSE(UnregisterClassA("W32Test", NULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_NE(RegisterTestClass("W32Test", 0), 0);  // the name is free again
}

TEST_F(WindowTest, CreationShowAndUpdateSendTheirMessagesInOrder)
{
    int nParam = 0;
    CREATESTRUCTA csSeen{};
    std::string sClass;  // lpszClass may point at a copy that lives only as long as the message
    g_fnAnswer = [&](HWND, UINT uMsg, WPARAM, LPARAM lParam, LRESULT*) {
        if (uMsg == WM_CREATE) {
            csSeen = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
            sClass = csSeen.lpszClass;
        }
        return false;
    };
    HWND hWnd = MakeWindow("W32Test", &nParam);
    g_fnAnswer = nullptr;
    ASSERT_NE(hWnd, nullptr);
    const std::vector<UINT> aCreate = LoggedMessages(hWnd);
    // Windows asks for WM_GETMINMAXINFO first; our layer has no limits to ask for.
    const int nNcCreate = Find(aCreate, WM_NCCREATE);
    ASSERT_GE(nNcCreate, 0);
    EXPECT_GT(Find(aCreate, WM_CREATE), nNcCreate);
    EXPECT_EQ(Find(aCreate, WM_SHOWWINDOW), -1);
    EXPECT_EQ(Find(aCreate, WM_PAINT), -1);
    EXPECT_EQ(csSeen.lpCreateParams, &nParam);
    EXPECT_EQ(sClass, "W32Test");
    EXPECT_EQ(csSeen.cx, 320);
    EXPECT_EQ(csSeen.cy, 240);

    g_aLog.clear();
    EXPECT_FALSE(ShowWindow(hWnd, SW_SHOWDEFAULT));  // it was hidden
    const std::vector<W32Logged> aShown = LoggedFor(hWnd);
    const std::vector<UINT> aShow = LoggedMessages(hWnd);
    const int nShow = Find(aShow, WM_SHOWWINDOW);
    ASSERT_GE(nShow, 0);
    EXPECT_EQ(aShown[static_cast<size_t>(nShow)].wParam, static_cast<WPARAM>(TRUE));
    const int nSize = Find(aShow, WM_SIZE, static_cast<size_t>(nShow));
    ASSERT_GT(nSize, nShow);
    RECT rect;
    ASSERT_TRUE(GetClientRect(hWnd, &rect));
    EXPECT_EQ(aShown[static_cast<size_t>(nSize)].lParam, MAKELPARAM(rect.right, rect.bottom));
    EXPECT_EQ(Find(aShow, WM_PAINT), -1);  // painting waits for UpdateWindow or the queue

    g_aLog.clear();
    EXPECT_TRUE(UpdateWindow(hWnd));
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
    const Case aCases[] = {
        {WM_NCCREATE, FALSE, {WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCDESTROY}},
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
        const std::vector<UINT> aMsg = LoggedMessages();
        const int nRefused = Find(aMsg, c.uRefuse);
        ASSERT_GE(nRefused, 0);
        EXPECT_EQ(aMsg.back(), static_cast<UINT>(WM_NCDESTROY));
        EXPECT_EQ(Find(aMsg, WM_CREATE, static_cast<size_t>(nRefused) + 1), -1) << "creation went on";
    }
    g_fnAnswer = nullptr;
    DestroyWindow(m_hWnd);
    EXPECT_TRUE(UnregisterClassA("W32Test", NULL));  // the refused windows hold no count
}

TEST_F(WindowTest, GeometryFollowsMoveWindow)
{
    RECT rect;
    ASSERT_TRUE(GetWindowRect(m_hWnd, &rect));
    EXPECT_EQ(rect.left, 200);
    EXPECT_EQ(rect.top, 150);
    EXPECT_EQ(rect.right, 520);
    EXPECT_EQ(rect.bottom, 390);
    ASSERT_TRUE(GetClientRect(m_hWnd, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);

    ASSERT_TRUE(MoveWindow(m_hWnd, 10, 20, 400, 300, TRUE));
    ASSERT_TRUE(GetWindowRect(m_hWnd, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 410);
    EXPECT_EQ(rect.bottom, 320);
    // WM_SIZE carries the new client area.
    ASSERT_TRUE(GetClientRect(m_hWnd, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    bool bSized = false;
    for (const W32Logged& logged : g_aLog)
        if (logged.uMsg == WM_SIZE && logged.lParam == MAKELPARAM(rect.right, rect.bottom))
            bSized = true;
    EXPECT_TRUE(bSized);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, m_hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // bRepaint
}

TEST_F(WindowTest, TheDesktopIsAWindowThatCannotBeDestroyed)
{
    HWND hDesktop = GetDesktopWindow();
    ASSERT_NE(hDesktop, nullptr);
    EXPECT_EQ(GetDesktopWindow(), hDesktop);
    EXPECT_NE(hDesktop, m_hWnd);
    EXPECT_TRUE(IsWindow(hDesktop));
    EXPECT_FALSE(DestroyWindow(hDesktop));
    EXPECT_TRUE(IsWindow(hDesktop));
    RECT rect;
    ASSERT_TRUE(GetClientRect(hDesktop, &rect));
    EXPECT_GT(rect.right, 0);
    EXPECT_GT(rect.bottom, 0);
}

TEST_F(WindowTest, DestroyingSendsDestroyThenNcDestroyAndKillsTheHandle)
{
    PostMessageA(m_hWnd, WM_USER, 0, 0);  // dies with the window
    ASSERT_TRUE(DestroyWindow(m_hWnd));
    const std::vector<UINT> aMsg = LoggedMessages(m_hWnd);
    const int nDestroy = Find(aMsg, WM_DESTROY);
    ASSERT_GE(nDestroy, 0);
    EXPECT_EQ(std::vector<UINT>(aMsg.begin() + nDestroy, aMsg.end()), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(m_hWnd));
    RECT rect;
    EXPECT_FALSE(GetClientRect(m_hWnd, &rect));
    EXPECT_FALSE(ShowWindow(m_hWnd, SW_SHOW));
    EXPECT_FALSE(DestroyWindow(m_hWnd));
    EXPECT_FALSE(PostMessageA(m_hWnd, WM_USER, 0, 0));
    g_aLog.clear();
    EXPECT_EQ(SendMessageA(m_hWnd, WM_USER, 0, 0), 0);
    EXPECT_TRUE(g_aLog.empty());
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
}

// The close box's command: DefWindowProc turns SC_CLOSE into WM_CLOSE, and
// WM_CLOSE into DestroyWindow; a window that answers WM_CLOSE itself stays.
TEST_F(WindowTest, DefaultProcessingClosesAndDestroysOnTheCloseCommand)
{
    for (const bool bKeep : {true, false}) {
        SCOPED_TRACE(bKeep ? "answered" : "default");
        g_fnAnswer = [&](HWND, UINT uMsg, WPARAM, LPARAM, LRESULT*) { return bKeep && uMsg == WM_CLOSE; };
        g_aLog.clear();
        SendMessageA(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        const std::vector<UINT> aMsg = LoggedMessages(m_hWnd);
        const int nCommand = Find(aMsg, WM_SYSCOMMAND);
        ASSERT_EQ(nCommand, 0);
        const int nClose = Find(aMsg, WM_CLOSE);
        ASSERT_GT(nClose, nCommand);
        EXPECT_EQ(IsWindow(m_hWnd) != FALSE, bKeep);
        EXPECT_EQ(Find(aMsg, WM_DESTROY, static_cast<size_t>(nClose)) > nClose, !bKeep);
    }
}

}  // namespace
