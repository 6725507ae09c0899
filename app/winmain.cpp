#include <cstdio>

#include "app.h"
#include "graphics.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    RegisterWindowClass(hInstance);
    CreateMainWindow(hInstance);
    if (g_hWnd == NULL) {
        // Without a window there is no device and nothing to draw into.
        std::fprintf(stderr, "Brindlewick cannot start: the main window could not be created.\n");
        UnregisterClassA("Ossaline", hInstance);
        return 1;
    }

    // The start-up information's show state, not nCmdShow.
    ShowWindow(g_hWnd, SW_SHOWDEFAULT);
    UpdateWindow(g_hWnd);

    InitD3D();
    MessageLoop();

    // After Escape the window still exists and the class stays registered.
    UnregisterClassA("Ossaline", hInstance);
    return 0;
}
