// Layer extension for tests: observe message boxes without a display. Not part
// of the Win32 API; the program never includes it.
#pragma once

#include "windows.h"

// When set, MessageBoxA calls the hook with its own arguments instead of
// showing a dialog, and returns what the hook returns. Null restores the dialog.
typedef int (*W32MessageBoxHook)(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
void W32SetMessageBoxHook(W32MessageBoxHook pfnHook);
