#include "w32_internal.h"
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA*) { return 0; }
BOOL WINAPI UnregisterClassA(LPCSTR, HINSTANCE) { return FALSE; }
HWND WINAPI CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID) { return NULL; }
HWND WINAPI GetDesktopWindow(void) { return (HWND)(ULONG_PTR)0x10010; }
BOOL WINAPI ShowWindow(HWND, int) { return FALSE; }
BOOL WINAPI UpdateWindow(HWND) { return FALSE; }
BOOL WINAPI DestroyWindow(HWND) { return FALSE; }
BOOL WINAPI IsWindow(HWND) { return FALSE; }
BOOL WINAPI GetClientRect(HWND, LPRECT) { return FALSE; }
BOOL WINAPI GetWindowRect(HWND, LPRECT) { return FALSE; }
BOOL WINAPI MoveWindow(HWND, int, int, int, int, BOOL) { return FALSE; }
HICON WINAPI LoadIconA(HINSTANCE, LPCSTR) { return NULL; }
HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR) { return NULL; }
HGDIOBJ WINAPI GetStockObject(int) { return NULL; }
void W32Shutdown() {}
#include "w32_sdl.h"
SDL_Window* W32SdlWindow(HWND) { return nullptr; }
SDL_Renderer* W32SdlRenderer(HWND) { return nullptr; }
unsigned W32ScreenEpoch(HWND) { return 0; }
