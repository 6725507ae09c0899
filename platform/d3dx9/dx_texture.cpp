// Textures read from PNG and JPEG files: the texture is made once the file's
// header is known, and each row is keyed and fitted into it as it is decoded.
#include "d3dx9.h"
#include "d9_texture.h"
#include "dx_image.h"
#include "dx_log.h"

namespace {

bool DXIsFileSize(UINT n)
{
    return n == 0 || n == D3DX_DEFAULT || n == D3DX_DEFAULT_NONPOW2 || n == D3DX_FROM_FILE;
}

HRESULT DXResultHr(DXImageResult eResult)
{
    switch (eResult) {
    case DXImageResult::Ok:
        return D3D_OK;
    case DXImageResult::OutOfMemory:
        return E_OUTOFMEMORY;
    default:
        return D3DXERR_INVALIDDATA;
    }
}

class DXTextureSink final : public DXImageSink {
public:
    DXTextureSink(IDirect3DDevice9* pDevice, UINT nWidth, UINT nHeight, UINT nLevels, DWORD dwUsage, D3DFORMAT eFormat,
                  D3DPOOL ePool, D3DCOLOR dwColorKey)
        : m_pDevice(pDevice), m_nWidth(nWidth), m_nHeight(nHeight), m_nLevels(nLevels), m_dwUsage(dwUsage),
          m_eFormat(eFormat), m_ePool(ePool), m_dwColorKey(dwColorKey)
    {}
    ~DXTextureSink()
    {
        if (m_pTexture != nullptr)
            m_pTexture->Release();
    }
    DXTextureSink(const DXTextureSink&) = delete;
    DXTextureSink& operator=(const DXTextureSink&) = delete;

    bool Start(const DXImageInfo& info) override
    {
        m_info = info;
        // The file's own format decides when the caller leaves it open.
        D3DFORMAT eFormat = m_eFormat;
        // A colour key forces an alpha format even for an opaque file, because keyed texels become
        // 0, which is transparent. A JPEG with key 0 gets X8R8G8B8, with key 0xFF000000 A8R8G8B8.
        if (eFormat == D3DFMT_UNKNOWN || static_cast<UINT>(eFormat) == D3DX_DEFAULT)
            eFormat = info.bAlpha || m_dwColorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        // Each side is resolved on its own, so aspect ratio is not kept: a 100 x 50 file with
        // Width 0 and Height 64 gives 100 x 64.
        const UINT nWidth = DXIsFileSize(m_nWidth) ? info.nWidth : m_nWidth;
        const UINT nHeight = DXIsFileSize(m_nHeight) ? info.nHeight : m_nHeight;
        // Only the top level is made and sampled, whatever MipLevels asks for.
        m_hr = m_pDevice->CreateTexture(nWidth, nHeight, m_nLevels == 1 ? 1 : 0, m_dwUsage, eFormat, m_ePool,
                                        &m_pTexture, nullptr);
        if (FAILED(m_hr))
            return false;
        // A failure here leaves m_pTexture set for the destructor to release.
        m_hr = DXResultHr(m_fitter.Init(info.nWidth, info.nHeight, nWidth, nHeight,
                                        D9Texture::From(m_pTexture)->WritableTexels(), std::size_t{nWidth} * 4));
        return SUCCEEDED(m_hr);
    }
    void Row(std::uint32_t* pRow) override
    {
        // Keying must come before fitting: the match is exact, alpha included, and filtering would
        // blend key-coloured texels with their neighbours.
        DXApplyColorKey(pRow, m_info.nWidth, m_dwColorKey);
        m_fitter.AddRow(pRow);
    }

    HRESULT Hr() const { return m_hr; }
    const DXImageInfo& Info() const { return m_info; }
    // Passes the sink's reference to the caller; clearing the member keeps the destructor from
    // releasing it too.
    IDirect3DTexture9* Take()
    {
        D9Texture::From(m_pTexture)->TexelsWritten();
        IDirect3DTexture9* pTexture = m_pTexture;
        m_pTexture = nullptr;
        return pTexture;
    }

private:
    // Borrowed without AddRef; the sink lives only as long as the call that made it.
    IDirect3DDevice9* m_pDevice;
    UINT m_nWidth, m_nHeight, m_nLevels;
    DWORD m_dwUsage;
    D3DFORMAT m_eFormat;
    D3DPOOL m_ePool;
    D3DCOLOR m_dwColorKey;
    DXImageInfo m_info;
    HRESULT m_hr = D3D_OK;
    IDirect3DTexture9* m_pTexture = nullptr;
    // Writes through a pointer into m_pTexture's texels, so the texture must outlive the last Row.
    DXFitter m_fitter;
};

}  // namespace

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                            LPDIRECT3DTEXTURE9* ppTexture)
{
    static bool bLoggedFilter = false, bLoggedMipFilter = false;
    if (ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (pDevice == nullptr || pSrcFile == nullptr)
        return D3DERR_INVALIDCALL;
    // The fitter's tent filter is the triangle filter that D3DX_DEFAULT
    // stands for.
    if (Filter != D3DX_DEFAULT && Filter != D3DX_FILTER_TRIANGLE) {
        DXLogOnce(&bLoggedFilter, "D3DXCreateTextureFromFileEx: pictures are fitted with the triangle filter only");
        return D3DERR_INVALIDCALL;
    }
    // Only the top level is made, so the box filter that D3DX_DEFAULT stands
    // for here never runs; another would be a promise of levels below it.
    if (MipFilter != D3DX_DEFAULT && MipFilter != D3DX_FILTER_BOX) {
        DXLogOnce(&bLoggedMipFilter, "D3DXCreateTextureFromFileEx: the mip filter is the default box filter only");
        return D3DERR_INVALIDCALL;
    }

    DXTextureSink sink(pDevice, Width, Height, MipLevels, Usage, Format, Pool, ColorKey);
    const DXImageResult eResult = DXReadImageFile(pSrcFile, &sink);
    if (eResult != DXImageResult::Ok)
        return eResult == DXImageResult::Stopped ? sink.Hr() : DXResultHr(eResult);

    if (pSrcInfo != nullptr) {
        const DXImageInfo& info = sink.Info();
        pSrcInfo->Width = info.nWidth;
        pSrcInfo->Height = info.nHeight;
        pSrcInfo->Depth = 1;
        pSrcInfo->MipLevels = 1;
        pSrcInfo->Format = info.bAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        pSrcInfo->ResourceType = D3DRTYPE_TEXTURE;
        pSrcInfo->ImageFileFormat = info.eFormat == DXImageFileFormat::Png ? D3DXIFF_PNG : D3DXIFF_JPG;
    }
    *ppTexture = sink.Take();
    return D3D_OK;
}
