// The message queue: posted against sent, WM_QUIT's place, peeking and its
// filters.
#include "w32_api_fixture.h"

namespace {

using MessageTest = W32ApiTest;

TEST_F(MessageTest, SentMessagesArriveAtOncePostedOnesWaitInOrder)
{
    g_fnAnswer = [](HWND, UINT uMsg, WPARAM, LPARAM, LRESULT* plResult) {
        *plResult = uMsg == WM_USER + 1 ? 1234 : 0;
        return uMsg == WM_USER + 1;
    };
    EXPECT_EQ(SendMessageA(m_hWnd, WM_USER + 1, 5, 6), 1234);
    ASSERT_EQ(g_aLog.size(), 1u);
    EXPECT_EQ(g_aLog[0].wParam, 5u);
    EXPECT_EQ(g_aLog[0].lParam, 6);

    g_aLog.clear();
    ASSERT_TRUE(PostMessageA(m_hWnd, WM_USER + 2, 0, 0));
    ASSERT_TRUE(PostMessageA(NULL, WM_USER + 3, 0, 0));  // a thread message: no window
    ASSERT_TRUE(PostMessageA(m_hWnd, WM_USER + 4, 7, 8));
    EXPECT_TRUE(g_aLog.empty());
    const std::vector<MSG> aMsg = Take();
    EXPECT_EQ(MessageNumbers(aMsg), (std::vector<UINT>{WM_USER + 2, WM_USER + 3, WM_USER + 4}));
    EXPECT_EQ(aMsg[1].hwnd, nullptr);
    EXPECT_EQ(aMsg[2].wParam, 7u);
    EXPECT_EQ(aMsg[2].lParam, 8);
    for (const MSG& msg : aMsg)
        DispatchMessageA(&msg);
    EXPECT_EQ(LoggedMessages(), (std::vector<UINT>{WM_USER + 2, WM_USER + 4}));
}

// WM_QUIT is not posted: PostQuitMessage sets a flag, and the message is made
// from it once no posted message is left, even one posted after the call.
TEST_F(MessageTest, QuitComesOnceWhenNothingPostedIsLeft)
{
    PostMessageA(m_hWnd, WM_USER + 1, 0, 0);
    PostMessageA(m_hWnd, WM_USER + 2, 0, 0);
    PostQuitMessage(7);
    PostMessageA(m_hWnd, WM_USER + 3, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));  // still there behind the quit
    std::vector<MSG> aMsg = Take();
    ASSERT_EQ(MessageNumbers(aMsg), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_QUIT}));
    EXPECT_EQ(aMsg.back().wParam, 7u);
    EXPECT_EQ(aMsg.back().hwnd, nullptr);
    EXPECT_TRUE(Take().empty());  // WM_QUIT came once
}

TEST_F(MessageTest, PeekReturnsAtOnceAndNoRemoveLeavesTheMessage)
{
    HWND hOther = MakeWindow("W32Test");
    ASSERT_NE(hOther, nullptr);
    Drain();  // its creation's own messages, if any
    MSG msg;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));  // an empty queue does not wait

    PostMessageA(m_hWnd, WM_USER, 1, 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    }
    // Filters: another window's, or another range, is not this one.
    EXPECT_FALSE(PeekMessageA(&msg, hOther, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, NULL, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));

    // WM_QUIT comes whatever the filter.
    PostQuitMessage(2);
    ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

}  // namespace
