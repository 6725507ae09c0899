// Code page 949 text decoded and drawn as the game draws its texts: through
// its font, into a sprite batch composed onto the back buffer. The first bytes
// choose the character set, the format and the rectangle; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <d3d9.h>
#include <d3dx9.h>

#include "headless.h"

namespace {

struct Scene {
    IDirect3DDevice9* pDevice = nullptr;
    ID3DXSprite* pSprite = nullptr;
    ID3DXFont* apFonts[2] = {};  // the default character set, Hangul
};

const Scene& TheScene()
{
    static const Scene s_scene = [] {
        Scene scene;
        IDirect3D9* pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = HeadlessPresentParams(640, 480);
        if (pD3D == nullptr ||
            pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                               &scene.pDevice) != D3D_OK ||
            D3DXCreateSprite(scene.pDevice, &scene.pSprite) != D3D_OK)
            std::abort();
        // The game's face name, in code page 949.
        static const char s_szFace[] = "\xB5\xB8\xC0\xBD";
        const DWORD adwCharSets[2] = {DEFAULT_CHARSET, HANGUL_CHARSET};
        for (int i = 0; i < 2; ++i)
            if (D3DXCreateFontA(scene.pDevice, 12, 0, FW_BOLD, 0, FALSE, adwCharSets[i], OUT_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, s_szFace, &scene.apFonts[i]) != D3D_OK)
                std::abort();
        return scene;
    }();
    return s_scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 4)
        return 0;
    const Scene& scene = TheScene();
    ID3DXFont* pFont = scene.apFonts[pData[0] & 1];
    // DT_SINGLELINE and DT_CENTER by value: the program uses neither, so the
    // headers leave them out. The font draws the first and refuses the second.
    constexpr DWORD SINGLE_LINE = 0x20, CENTRE = 0x01;
    static const DWORD s_adwFormats[] = {0, SINGLE_LINE, DT_NOCLIP, CENTRE};
    const DWORD dwFormat = s_adwFormats[pData[0] >> 1 & 3];
    // Rectangles from well inside the target to partly and wholly outside it.
    RECT rect;
    rect.left = static_cast<int>(pData[1]) * 4 - 160;
    rect.top = static_cast<int>(pData[2]) * 3 - 120;
    rect.right = rect.left + static_cast<int>(pData[3]) * 4;
    rect.bottom = 480;
    const char* pszText = reinterpret_cast<const char*>(pData + 4);
    const INT nCount = static_cast<INT>(nSize - 4);

    scene.pDevice->BeginScene();
    scene.pSprite->Begin(D3DXSPRITE_ALPHABLEND);
    if (pFont->DrawTextA(scene.pSprite, pszText, nCount, &rect, dwFormat, 0xFF00FF00) < 0)
        std::abort();
    scene.pSprite->End();
    scene.pDevice->EndScene();
    return 0;
}
