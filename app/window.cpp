#include <cstring>

#include "app.h"
#include "graphics.h"

HWND g_hWnd = NULL;

void RegisterWindowClass(HINSTANCE hInstance)
{
    WNDCLASSEXA wc;
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;  // no CS_DBLCLKS: a double click is two presses
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = NULL;
    wc.lpszClassName = "Ossaline";
    wc.hIconSm = NULL;
    RegisterClassExA(&wc);
}

void CreateMainWindow(HINSTANCE hInstance)
{
    // The outer size is fixed; the client area is whatever the frame leaves,
    // and each frame is stretched onto it.
    HWND hDesktop = GetDesktopWindow();
    g_hWnd = CreateWindowExA(0, "Ossaline", "Brindlewick", WS_OVERLAPPEDWINDOW, 100, 100, 648, 514, hDesktop, NULL,
                             hInstance, NULL);
}

WPARAM MessageLoop()
{
    MSG msg;
    std::memset(&msg, 0, sizeof msg);

    // One message or one frame per pass: input always goes ahead of drawing.
    while (msg.message != WM_QUIT) {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            Render();
        }
    }
    return msg.wParam;
}
