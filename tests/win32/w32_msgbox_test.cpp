// MessageBoxA without a screen: the test hook, and the console report.
#include <string>

#include "w32_fixture.h"
#include "w32_testing.h"

namespace {

using MessageBoxTest = W32Test;

// "이미지 크기가 다릅니다." in code page 949, as the texture loader passes it.
const char KOREAN_949[] = "\xC0\xCC\xB9\xCC\xC1\xF6 \xC5\xA9\xB1\xE2\xB0\xA1 \xB4\xD9\xB8\xA8\xB4\xCF\xB4\xD9.";
const char KOREAN_UTF8[] = "이미지 크기가 다릅니다.";

struct Seen {
    int nCalls = 0;
    HWND hWnd = NULL;
    LPCSTR lpText = nullptr;
    std::string sText;
    std::string sCaption;
    UINT uType = 0;
};
Seen g_seen;

int CALLBACK RecordBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    g_seen.nCalls++;
    g_seen.hWnd = hWnd;
    g_seen.lpText = lpText;
    g_seen.sText = lpText;
    g_seen.sCaption = lpCaption;
    g_seen.uType = uType;
    return 42;
}

TEST_F(MessageBoxTest, TheHookSeesTheCallUnchangedAndAnswersForTheBox)
{
    g_seen = Seen{};
    W32SetMessageBoxHook(RecordBox);
    EXPECT_EQ(MessageBoxA(m_hWnd, KOREAN_949, "background.jpg", MB_OK | MB_ICONWARNING), 42);
    W32SetMessageBoxHook(nullptr);
    EXPECT_EQ(g_seen.nCalls, 1);
    EXPECT_EQ(g_seen.hWnd, m_hWnd);
    EXPECT_EQ(g_seen.lpText, KOREAN_949);  // the caller's bytes, not a decoded copy
    EXPECT_EQ(g_seen.sText, KOREAN_949);
    EXPECT_EQ(g_seen.sCaption, "background.jpg");
    EXPECT_EQ(g_seen.uType, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(g_aLog.empty());  // the owner saw nothing
}

TEST_F(MessageBoxTest, WithoutAScreenItReportsDecodedTextAndReturnsOk)
{
    W32SetMessageBoxHook(nullptr);
    testing::internal::CaptureStderr();
    const int nResult = MessageBoxA(m_hWnd, KOREAN_949, "lamp.png", MB_OK);
    const std::string sErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nResult, IDOK);
    EXPECT_NE(sErr.find("lamp.png"), std::string::npos) << sErr;
    EXPECT_NE(sErr.find(KOREAN_UTF8), std::string::npos) << sErr;
}

}  // namespace
