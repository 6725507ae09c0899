// Textures read from PNG and JPEG files: decode, colour key, fit, one level.
#include <algorithm>

#include "d3dx9.h"
#include "d9_texture.h"
#include "dx_image.h"

namespace {
bool DXIsFileSize(UINT n) { return n == 0 || n == D3DX_DEFAULT || n == D3DX_DEFAULT_NONPOW2 || n == D3DX_FROM_FILE; }
}  // namespace

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD,
                                            DWORD, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                            LPDIRECT3DTEXTURE9* ppTexture)
{
    if (ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (pDevice == nullptr || pSrcFile == nullptr)
        return D3DERR_INVALIDCALL;

    DXImage image;
    if (!DXDecodeImageFile(pSrcFile, &image) || image.nWidth == 0 || image.nHeight == 0)
        return D3DXERR_INVALIDDATA;

    // The file's own alpha decides when the caller leaves the format open.
    D3DFORMAT eFormat = Format;
    if (Format == D3DFMT_UNKNOWN || static_cast<UINT>(Format) == D3DX_DEFAULT) {
        const bool bAlpha =
            std::any_of(image.aPixels.begin(), image.aPixels.end(), [](std::uint32_t t) { return t >> 24 != 0xFF; });
        eFormat = bAlpha || ColorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
    const UINT nWidth = DXIsFileSize(Width) ? image.nWidth : Width;
    const UINT nHeight = DXIsFileSize(Height) ? image.nHeight : Height;

    IDirect3DTexture9* pTexture = nullptr;
    // Only the top level is made and sampled, whatever MipLevels asks for.
    const HRESULT hr = pDevice->CreateTexture(nWidth, nHeight, MipLevels == 1 ? 1 : 0, Usage, eFormat, Pool,
                                              &pTexture, nullptr);
    if (FAILED(hr))
        return hr;

    DXApplyColorKey(&image, ColorKey);
    D9Texture* pTex = D9Texture::From(pTexture);
    DXFitImage(image, nWidth, nHeight, pTex->D9Write(), static_cast<std::size_t>(nWidth) * 4);
    pTex->D9Written();

    if (pSrcInfo != nullptr) {
        pSrcInfo->Width = image.nWidth;
        pSrcInfo->Height = image.nHeight;
        pSrcInfo->Depth = 1;
        pSrcInfo->MipLevels = 1;
        pSrcInfo->Format = image.eFormat == DXImageFileFormat::Png ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        pSrcInfo->ResourceType = D3DRTYPE_TEXTURE;
        pSrcInfo->ImageFileFormat = image.eFormat == DXImageFileFormat::Png ? D3DXIFF_PNG : D3DXIFF_JPG;
    }
    *ppTexture = pTexture;
    return D3D_OK;
}
