// A small Win32 program for the tests that need a process of their own: it
// reports on stdout what its entry point and window see.
//   args ...   prints the command line, show state and instance; exits 42
//   click      a 648 x 514 window at (100, 100); prints its presses and its
//              destruction; Escape ends it
//   msgbox     the same window, then a message box owned by it; what the owner
//              got while the box was up prints between "result" and "done"
#include <cstdio>
#include <cstring>

#include <windows.h>

static LRESULT CALLBACK ProbeProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        std::printf("%s %u %u %u\n", uMsg == WM_LBUTTONDOWN ? "left" : "right", LOWORD(lParam), HIWORD(lParam),
                    static_cast<unsigned>(wParam));
        std::fflush(stdout);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            PostQuitMessage(0);
        break;
    case WM_DESTROY:
        std::printf("destroyed\n");
        std::fflush(stdout);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

static HWND MakeProbeWindow(HINSTANCE hInstance, const char* pszTitle)
{
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "W32Probe";
    RegisterClassExA(&wc);
    HWND hWnd = CreateWindowExA(0, "W32Probe", pszTitle, WS_OVERLAPPEDWINDOW, 100, 100, 648, 514, GetDesktopWindow(),
                                NULL, hInstance, NULL);
    if (hWnd) {
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        UpdateWindow(hWnd);
        RECT rect;
        GetClientRect(hWnd, &rect);
        std::printf("client %d %d\n", static_cast<int>(rect.right), static_cast<int>(rect.bottom));
        std::fflush(stdout);
    }
    return hWnd;
}

static int RunLoop()
{
    MSG msg;
    std::memset(&msg, 0, sizeof msg);
    while (msg.message != WM_QUIT) {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd)
{
    if (std::strncmp(lpCmdLine, "args", 4) == 0) {
        std::printf("cmdline [%s]\nshow %d\ninstance %s\nprev %s\n", lpCmdLine, nShowCmd, hInstance ? "set" : "null",
                    hPrevInstance ? "set" : "null");
        return 42;
    }
    if (std::strcmp(lpCmdLine, "click") == 0) {
        HWND hWnd = MakeProbeWindow(hInstance, "W32 Click Probe");
        return hWnd ? RunLoop() : 1;
    }
    if (std::strcmp(lpCmdLine, "msgbox") == 0) {
        HWND hWnd = MakeProbeWindow(hInstance, "W32 Box Owner");
        if (hWnd == NULL)
            return 1;
        // "이미지 크기가 다릅니다. 입력값 = (640, 480). 실제값 = (800, 600)" in code page 949.
        const char szText[] = "\xC0\xCC\xB9\xCC\xC1\xF6 \xC5\xA9\xB1\xE2\xB0\xA1 \xB4\xD9\xB8\xA8\xB4\xCF\xB4\xD9. "
                              "\xC0\xD4\xB7\xC2\xB0\xAA = (640, 480). \xBD\xC7\xC1\xA6\xB0\xAA = (800, 600)";
        const int nResult = MessageBoxA(hWnd, szText, "background.jpg", MB_OK);
        std::printf("result %d\n", nResult);
        std::fflush(stdout);
        // Whatever the owner was sent during the box is in the queue by now: drain it.
        PostMessageA(NULL, WM_USER, 0, 0);  // a thread message: it outlives the window
        MSG msg;
        for (;;) {
            if (!PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
                continue;
            if (msg.message == WM_USER)
                break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::printf("done\n");
        return 0;
    }
    std::fprintf(stderr, "w32_probe: unknown mode [%s]\n", lpCmdLine);
    return 2;
}
