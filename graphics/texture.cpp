#include <cstdio>

#include "graphics.h"

// "The image size differs. Requested = (%d, %d). Actual = (%d, %d)", in code page 949.
static const char SIZE_WARNING_FORMAT[] =
    "\xC0\xCC\xB9\xCC\xC1\xF6 \xC5\xA9\xB1\xE2\xB0\xA1 \xB4\xD9\xB8\xA8\xB4\xCF\xB4\xD9. "
    "\xC0\xD4\xB7\xC2\xB0\xAA = (%d, %d). \xBD\xC7\xC1\xA6\xB0\xAA = (%d, %d)";

IDirect3DTexture9* LoadTexture(const char* szFile, int nWidth, int nHeight, D3DCOLOR dwColorKey, int bAlpha)
{
    IDirect3DTexture9* pTex = NULL;
    D3DXIMAGE_INFO SrcInfo;
    char szMsg[256];

    // A colour key needs an alpha channel to become transparent.
    const D3DFORMAT format = (bAlpha != 0 || dwColorKey != 0) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;

    if (D3DXCreateTextureFromFileExA(g_pd3dDevice, szFile, nWidth, nHeight, 1, 0, format, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                     D3DX_DEFAULT, dwColorKey, &SrcInfo, NULL, &pTex) != D3D_OK)
        return NULL;

    if (static_cast<int>(SrcInfo.Width) != nWidth || static_cast<int>(SrcInfo.Height) != nHeight) {
        std::snprintf(szMsg, sizeof szMsg, SIZE_WARNING_FORMAT, nWidth, nHeight, static_cast<int>(SrcInfo.Width),
                      static_cast<int>(SrcInfo.Height));
        MessageBoxA(g_hWnd, szMsg, szFile, MB_OK);
    }
    return pTex;
}
