#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board.h"
#include "graphics.h"
#include "random.h"

IDirect3D9* g_pD3D = NULL;
IDirect3DDevice9* g_pd3dDevice = NULL;
ID3DXSprite* g_pSprite = NULL;
ID3DXFont* g_pFont = NULL;
IDirect3DTexture9* g_pTexBackground = NULL;
IDirect3DTexture9* g_pTexLamp = NULL;

// The font's face name in code page 949.
static const char FONT_FACE_NAME[] = "\xB5\xB8\xC0\xBD";

// Every later call goes through these objects, so the game cannot go on
// without one: say which is missing, release what exists and end.
static void StopWithoutGraphics(const char* szWhat)
{
    char szMsg[160];
    std::snprintf(szMsg, sizeof szMsg, "Brindlewick cannot start: %s.", szWhat);
    std::fprintf(stderr, "%s\n", szMsg);
    Cleanup();
    MessageBoxA(g_hWnd, szMsg, "Brindlewick", MB_OK | MB_ICONERROR);
    std::exit(EXIT_FAILURE);
}

int InitD3D()
{
    D3DPRESENT_PARAMETERS D3DPresentParams;

    g_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (g_pD3D == NULL)
        StopWithoutGraphics("Direct3D 9 is not available");

    std::memset(&D3DPresentParams, 0, sizeof D3DPresentParams);
    D3DPresentParams.BackBufferWidth = BACK_BUFFER_WIDTH;
    D3DPresentParams.BackBufferHeight = BACK_BUFFER_HEIGHT;
    D3DPresentParams.BackBufferFormat = D3DFMT_A8R8G8B8;
    D3DPresentParams.BackBufferCount = 1;
    D3DPresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    D3DPresentParams.MultiSampleQuality = 0;
    D3DPresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    D3DPresentParams.hDeviceWindow = g_hWnd;
    D3DPresentParams.Windowed = TRUE;
    D3DPresentParams.EnableAutoDepthStencil = FALSE;
    D3DPresentParams.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    D3DPresentParams.Flags = 0;
    D3DPresentParams.FullScreen_RefreshRateInHz = 0;
    D3DPresentParams.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, g_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                         &D3DPresentParams, &g_pd3dDevice);
    if (g_pd3dDevice == NULL)
        StopWithoutGraphics("the Direct3D device could not be created");

    D3DXCreateSprite(g_pd3dDevice, &g_pSprite);
    if (g_pSprite == NULL)
        StopWithoutGraphics("the sprite object could not be created");

    g_pTexBackground = LoadTexture("background.jpg", 640, 480, 0, 0);
    g_pTexLamp = LoadTexture("lamp.png", 46, 23, 0xFFFF00FF, 0);

    // Read the clock only now: a warning box held open above changes the seed.
    RandSeed(static_cast<std::uint32_t>(std::time(NULL)));
    ScrambleBoard();

    D3DXCreateFontA(g_pd3dDevice, 12, 0, FW_BOLD, 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, FONT_FACE_NAME, &g_pFont);
    if (g_pFont == NULL)
        StopWithoutGraphics("the font could not be created");

    return 0;
}

template <typename T>
static void ReleaseObject(T*& pObject)
{
    if (pObject != NULL) {
        pObject->Release();
        pObject = NULL;
    }
}

void Cleanup()
{
    // Everything made from the device goes before it, the device before Direct3D.
    ReleaseObject(g_pTexBackground);
    ReleaseObject(g_pTexLamp);
    ReleaseObject(g_pSprite);
    ReleaseObject(g_pFont);
    ReleaseObject(g_pd3dDevice);
    ReleaseObject(g_pD3D);
}
