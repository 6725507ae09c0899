// The graphics objects, their start-up and release, and the frame.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

constexpr int BACK_BUFFER_WIDTH = 640;
constexpr int BACK_BUFFER_HEIGHT = 480;

extern HWND g_hWnd;  // the main window, set once by the application shell

extern IDirect3D9* g_pD3D;
extern IDirect3DDevice9* g_pd3dDevice;
extern ID3DXSprite* g_pSprite;
extern ID3DXFont* g_pFont;
extern IDirect3DTexture9* g_pTexBackground;
extern IDirect3DTexture9* g_pTexLamp;

extern char g_szText[128];  // each on-screen text, formatted just before it is drawn

int InitD3D();
void Cleanup();

// An image file as a texture of nWidth x nHeight, or null; warns when the file's own size differs.
IDirect3DTexture9* LoadTexture(const char* szFile, int nWidth, int nHeight, D3DCOLOR dwColorKey, int bAlpha);

// One sprite-sheet cell at (x, y), scaled by fScale about the cell's centre.
// The texture is passed by reference: it is read only when the draw is queued.
void DrawSprite(IDirect3DTexture9*& pTexture, int x, int y, float fScale, int nSrcX, int nSrcY, int nWidth,
                int nHeight);

void Render();
