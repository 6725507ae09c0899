// One-level textures in plain memory, analysed into runs on unlock.
#include <algorithm>

#include "d9_device.h"

D9Texture::D9Texture(D9Device* pDevice, UINT nWidth, UINT nHeight, D3DFORMAT eFormat, D3DPOOL ePool)
    : m_pDevice(pDevice), m_nWidth(static_cast<int>(nWidth)), m_nHeight(static_cast<int>(nHeight)),
      m_eFormat(eFormat), m_ePool(ePool), m_aTexels(static_cast<std::size_t>(nWidth) * nHeight, 0u)
{
    m_pDevice->AddRef();
    D9Analyse();
}

D9Texture::~D9Texture() { m_pDevice->Release(); }

HRESULT STDMETHODCALLTYPE D9Texture::QueryInterface(REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    if (!D9IsUnknown(riid) && !D9SameIid(riid, IID_IDirect3DTexture9))
        return E_NOINTERFACE;
    AddRef();
    *ppvObject = static_cast<IDirect3DTexture9*>(this);
    return S_OK;
}

ULONG STDMETHODCALLTYPE D9Texture::AddRef() { return ++m_nRefs; }

ULONG STDMETHODCALLTYPE D9Texture::Release()
{
    const ULONG nRefs = --m_nRefs;
    if (nRefs == 0)
        delete this;
    return nRefs;
}

HRESULT STDMETHODCALLTYPE D9Texture::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (ppDevice == nullptr)
        return D3DERR_INVALIDCALL;
    m_pDevice->AddRef();
    *ppDevice = m_pDevice;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE D9Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (Level != 0 || pDesc == nullptr)
        return D3DERR_INVALIDCALL;
    pDesc->Format = m_eFormat;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = 0;
    pDesc->Pool = m_ePool;
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->MultiSampleQuality = 0;
    pDesc->Width = static_cast<UINT>(m_nWidth);
    pDesc->Height = static_cast<UINT>(m_nHeight);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE D9Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                              DWORD Flags)
{
    // Default-pool textures live where the processor cannot reach them.
    if (Level != 0 || pLockedRect == nullptr || m_bLocked || m_ePool == D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    int nX = 0, nY = 0;
    if (pRect != nullptr) {
        if (pRect->left < 0 || pRect->top < 0 || pRect->left >= pRect->right || pRect->top >= pRect->bottom ||
            pRect->right > m_nWidth || pRect->bottom > m_nHeight)
            return D3DERR_INVALIDCALL;
        nX = pRect->left;
        nY = pRect->top;
    }
    m_bLocked = true;
    m_bLockWrites = (Flags & D3DLOCK_READONLY) == 0;
    pLockedRect->Pitch = m_nWidth * 4;
    pLockedRect->pBits = m_aTexels.data() + static_cast<std::size_t>(nY) * m_nWidth + nX;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE D9Texture::UnlockRect(UINT Level)
{
    if (Level != 0 || !m_bLocked)
        return D3DERR_INVALIDCALL;
    m_bLocked = false;
    if (m_bLockWrites)
        D9Analyse();
    return D3D_OK;
}

// Blits read these spans, not the alpha, so they must follow every write.
void D9Texture::D9Analyse()
{
    if (m_eFormat == D3DFMT_X8R8G8B8) {
        // No alpha channel: every texel is opaque when drawn.
        for (std::uint32_t& t : m_aTexels)
            t |= 0xFF000000u;
    }
    m_nSourceId = D9NewSourceId();
    m_aSpans.assign(static_cast<std::size_t>(m_nHeight), D9RowSpans{});
    m_bOpaque = true;
    for (int y = 0; y < m_nHeight; y++) {
        const std::uint32_t* pRow = m_aTexels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth);
        D9RowSpans& spans = m_aSpans[static_cast<std::size_t>(y)];
        int nInk0 = m_nWidth, nInk1 = 0, nRun0 = 0;
        for (int x = 0; x < m_nWidth; x++) {
            const std::uint32_t a = pRow[x] >> 24;
            if (a != 0) {
                nInk0 = std::min(nInk0, x);
                nInk1 = x + 1;
            }
            if (a != 255) {
                m_bOpaque = false;
                nRun0 = x + 1;
            } else if (x + 1 - nRun0 > spans.nSolid1 - spans.nSolid0) {
                spans.nSolid0 = nRun0;
                spans.nSolid1 = x + 1;
            }
        }
        if (nInk0 < nInk1) {
            spans.nInk0 = nInk0;
            spans.nInk1 = nInk1;
        }
    }
}
