// What the layer does not do fails the way the real call fails, and says so
// once: message boxes other than OK with the program's icons, menus, child
// and owned windows. Windows would show or make most of these, so this
// suite is the layer's own, not one for Wine.
#include <string>

#include "w32_fixture.h"
#include "w32_testing.h"

namespace {

using UnsupportedTest = W32Test;

int g_nBoxes = 0;

int CALLBACK CountBox(HWND, LPCSTR, LPCSTR, UINT)
{
    g_nBoxes++;
    return 42;
}

// How often the log holds sLine.
int Count(const std::string& sLog, const std::string& sLine)
{
    int n = 0;
    for (std::size_t i = sLog.find(sLine); i != std::string::npos; i = sLog.find(sLine, i + 1))
        n++;
    return n;
}

TEST_F(UnsupportedTest, MessageBoxShowsOnlyAnOkButtonWithTheProgramsIcons)
{
    struct Case {
        UINT uType;
        DWORD dwError;  // ERROR_SUCCESS: shown (the hook answers 42)
    };
    const Case aCases[] = {
        {MB_OK, ERROR_SUCCESS},
        {MB_OK | MB_ICONERROR, ERROR_SUCCESS},  // the program's own, beside MB_OK alone
        {MB_OK | MB_ICONWARNING, ERROR_SUCCESS},
        {MB_OK | MB_ICONINFORMATION, ERROR_SUCCESS},
        {MB_OKCANCEL, ERROR_NOT_SUPPORTED},
        {MB_ABORTRETRYIGNORE, ERROR_NOT_SUPPORTED},
        {MB_YESNOCANCEL, ERROR_NOT_SUPPORTED},
        {MB_YESNO | MB_ICONWARNING, ERROR_NOT_SUPPORTED},
        {MB_RETRYCANCEL, ERROR_NOT_SUPPORTED},
        {MB_CANCELTRYCONTINUE, ERROR_NOT_SUPPORTED},
        {MB_OK | MB_ICONQUESTION, ERROR_NOT_SUPPORTED},
        {MB_OK | 0x50, ERROR_NOT_SUPPORTED},  // no icon of Windows' own
        {MB_OK | MB_SYSTEMMODAL, ERROR_NOT_SUPPORTED},
        {0x7, ERROR_INVALID_MSGBOX_STYLE},  // buttons Windows does not have either
        {MB_TYPEMASK | MB_ICONERROR, ERROR_INVALID_MSGBOX_STYLE},
    };
    W32SetMessageBoxHook(CountBox);
    testing::internal::CaptureStderr();
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::Message() << "uType 0x" << std::hex << c.uType);
        g_nBoxes = 0;
        SetLastError(ERROR_SUCCESS);
        const int nResult = MessageBoxA(m_hWnd, "text", "caption", c.uType);
        EXPECT_EQ(nResult, c.dwError == ERROR_SUCCESS ? 42 : 0);
        EXPECT_EQ(GetLastError(), c.dwError);
        EXPECT_EQ(g_nBoxes, c.dwError == ERROR_SUCCESS ? 1 : 0) << "the box was shown";
    }
    const std::string sLog = testing::internal::GetCapturedStderr();
    W32SetMessageBoxHook(nullptr);
    // Said once, for the first of the boxes it cannot show.
    EXPECT_EQ(Count(sLog, "win32: MessageBoxA"), 1) << sLog;
}

TEST_F(UnsupportedTest, MenusChildAndOwnedWindowsAreRefusedWithTheirReason)
{
    testing::internal::CaptureStderr();
    // A class with a menu is not registered, and its name stays free.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "W32TestMenu";
    wc.lpszMenuName = "MainMenu";
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    wc.lpszMenuName = NULL;
    EXPECT_NE(RegisterClassExA(&wc), 0);
    EXPECT_TRUE(UnregisterClassA("W32TestMenu", NULL));

    struct Case {
        const char* pszWhat;
        DWORD dwStyle;
        HWND hWndParent;
        HMENU hMenu;
        DWORD dwError;
    };
    const HWND hStale = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7FFF0000));
    const Case aCases[] = {
        {"a child", WS_CHILD | WS_VISIBLE, m_hWnd, NULL, ERROR_NOT_SUPPORTED},
        {"a child of the desktop", WS_CHILD, GetDesktopWindow(), NULL, ERROR_NOT_SUPPORTED},
        {"an owned window", WS_OVERLAPPEDWINDOW, m_hWnd, NULL, ERROR_NOT_SUPPORTED},
        {"a menu", WS_OVERLAPPEDWINDOW, NULL, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(0x1234)),
         ERROR_NOT_SUPPORTED},
        {"a child without a parent", WS_CHILD, NULL, NULL, ERROR_TLW_WITH_WSCHILD},
        {"a parent that is no window", WS_OVERLAPPEDWINDOW, hStale, NULL, ERROR_INVALID_WINDOW_HANDLE},
        {"a child of no window", WS_CHILD, hStale, NULL, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        g_aLog.clear();
        SetLastError(ERROR_SUCCESS);
        const HWND hWnd =
            CreateWindowExA(0, "W32Test", "refused", c.dwStyle, 0, 0, 100, 100, c.hWndParent, c.hMenu, NULL, NULL);
        EXPECT_EQ(hWnd, nullptr);
        EXPECT_EQ(GetLastError(), c.dwError);
        EXPECT_TRUE(g_aLog.empty()) << "the window procedure heard of it";
        if (hWnd != NULL)
            DestroyWindow(hWnd);
    }
    const std::string sLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(sLog, "win32: window classes cannot have menus"), 1) << sLog;
    EXPECT_EQ(Count(sLog, "win32: windows cannot have menus"), 1) << sLog;
    EXPECT_EQ(Count(sLog, "win32: child and owned windows"), 1) << sLog;
    // The desktop as the parent is a top-level window, as the program makes.
    EXPECT_NE(MakeWindow("W32Test"), nullptr);
}

}  // namespace
