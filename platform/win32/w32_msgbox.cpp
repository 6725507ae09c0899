#include "w32_internal.h"
#include <cstdio>
#include "w32_testing.h"
static W32MessageBoxHook g_pfnHook = nullptr;
void W32SetMessageBoxHook(W32MessageBoxHook pfnHook) { g_pfnHook = pfnHook; }
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    if (g_pfnHook)
        return g_pfnHook(hWnd, lpText, lpCaption, uType);
    std::fprintf(stderr, "%s: %s\n", lpCaption ? lpCaption : "", lpText ? lpText : "");
    return IDOK;
}
