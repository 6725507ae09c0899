// The application shell: the main window, the message loop and the window procedure.
#pragma once

#include <windows.h>

extern int g_nMouseX;  // last left press, client-area pixels
extern int g_nMouseY;

void RegisterWindowClass(HINSTANCE hInstance);
void CreateMainWindow(HINSTANCE hInstance);
WPARAM MessageLoop();
LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
