// The software device: a back buffer in memory, scenes, clears and Present.
#include <algorithm>
#include <cstring>

#include "d9_device.h"
#include "d9_offscreen.h"
#include "d9_present.h"

std::uint64_t D9NewSourceId()
{
    static std::uint64_t s_nNext = 0;
    return ++s_nNext;
}

D9Device::D9Device(D9Direct3D* pD3D, HWND hWindow, UINT nWidth, UINT nHeight, UINT nInterval,
                   D3DSWAPEFFECT eSwapEffect)
    : m_pD3D(pD3D), m_hWindow(hWindow), m_eSwapEffect(eSwapEffect), m_nWidth(static_cast<int>(nWidth)),
      m_nHeight(static_cast<int>(nHeight)),
      m_aBack(static_cast<std::size_t>(nWidth) * nHeight, 0xFF000000u),
      m_aFront(static_cast<std::size_t>(nWidth) * nHeight, 0xFF000000u)
{
    m_pD3D->AddRef();
    if (m_hWindow != NULL)
        m_pPresenter = std::make_unique<D9Presenter>(m_hWindow, nInterval);
}

D9Device::~D9Device()
{
    m_pPresenter.reset();
    m_pD3D->Release();
}

HRESULT STDMETHODCALLTYPE D9Device::QueryInterface(REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    if (!D9IsUnknown(riid) && !D9SameIid(riid, IID_IDirect3DDevice9))
        return E_NOINTERFACE;
    AddRef();
    *ppvObject = static_cast<IDirect3DDevice9*>(this);
    return S_OK;
}

ULONG STDMETHODCALLTYPE D9Device::AddRef() { return ++m_nRefs; }

ULONG STDMETHODCALLTYPE D9Device::Release()
{
    const ULONG nRefs = --m_nRefs;
    if (nRefs == 0)
        delete this;
    return nRefs;
}

HRESULT STDMETHODCALLTYPE D9Device::GetDirect3D(IDirect3D9** ppD3D9)
{
    if (ppD3D9 == nullptr)
        return D3DERR_INVALIDCALL;
    m_pD3D->AddRef();
    *ppD3D9 = m_pD3D;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE D9Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                                  D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture,
                                                  HANDLE* pSharedHandle)
{
    static bool bLoggedFormat = false, bLoggedUsage = false, bLoggedLevels = false;
    if (ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (Width == 0 || Height == 0 || Width > 16384 || Height > 16384 || pSharedHandle != nullptr)
        return D3DERR_INVALIDCALL;
    if (Pool != D3DPOOL_DEFAULT && Pool != D3DPOOL_MANAGED && Pool != D3DPOOL_SYSTEMMEM && Pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if (Format != D3DFMT_A8R8G8B8 && Format != D3DFMT_X8R8G8B8) {
        D9LogOnce(&bLoggedFormat, "textures are A8R8G8B8 or X8R8G8B8 only");
        return D3DERR_INVALIDCALL;
    }
    if (Usage != 0) {
        D9LogOnce(&bLoggedUsage, "texture usage flags are not supported");
        return D3DERR_INVALIDCALL;
    }
    // Sprites sample only the top level, so a full chain (0) gets one level too.
    if (Levels > 1)
        D9LogOnce(&bLoggedLevels, "textures get one level; further mip levels are not made");
    *ppTexture = new D9Texture(this, Width, Height, Format, Pool);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE D9Device::BeginScene()
{
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = true;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE D9Device::EndScene()
{
    if (!m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = false;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE D9Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float,
                                          DWORD)
{
    // There is no depth or stencil buffer to clear.
    if (Flags != D3DCLEAR_TARGET || (Count != 0 && pRects == nullptr))
        return D3DERR_INVALIDCALL;
    if (Count == 0 || pRects == nullptr) {
        m_bClearPending = true;
        m_bOnlyCleared = true;
        m_dwClearColor = Color;
        return D3D_OK;
    }
    D9ResolveClear();
    m_backRecipe.bValid = false;
    m_bOnlyCleared = false;
    for (DWORD i = 0; i < Count; i++) {
        const int nX0 = std::clamp<int>(pRects[i].x1, 0, m_nWidth), nX1 = std::clamp<int>(pRects[i].x2, 0, m_nWidth);
        const int nY0 = std::clamp<int>(pRects[i].y1, 0, m_nHeight), nY1 = std::clamp<int>(pRects[i].y2, 0, m_nHeight);
        for (int y = nY0; y < nY1; y++)
            std::fill_n(m_aBack.begin() + static_cast<std::ptrdiff_t>(y) * m_nWidth + nX0, std::max(0, nX1 - nX0),
                        Color);
    }
    return D3D_OK;
}

void D9Device::D9ResolveClear()
{
    if (m_bClearPending) {
        std::fill(m_aBack.begin(), m_aBack.end(), m_dwClearColor);
        m_bClearPending = false;
        m_backRecipe.bValid = false;
    }
}

void D9Device::D9Compose(const D9DrawItem* pItems, std::size_t nItems, bool bBlend)
{
    if (nItems == 0)
        return;
    const bool bRecipe = m_bClearPending && m_bOnlyCleared;
    m_bOnlyCleared = false;
    if (bRecipe && m_backRecipe.bValid && m_backRecipe.dwClear == m_dwClearColor && m_backRecipe.bBlend == bBlend &&
        std::equal(pItems, pItems + nItems, m_backRecipe.aItems.begin(), m_backRecipe.aItems.end())) {
        m_bClearPending = false;  // the buffer already holds this clear and this batch
        return;
    }
    const D9Target target{m_aBack.data(), m_nWidth, m_nHeight, m_nWidth};
    // A first draw that replaces every pixel makes a pending clear pointless.
    const bool bClear = m_bClearPending && !D9CoversOpaquely(target, pItems[0], bBlend);
    m_bClearPending = false;

    // The batch is composed in bands of rows small enough to stay in cache,
    // each band taking every item that reaches it, in issue order: every pixel
    // sees the same draws in the same order as drawing item by item, but a
    // sprite's rows are no longer fetched from memory the background left them in.
    constexpr int BAND_ROWS = 32;
    const int nBands = (m_nHeight + BAND_ROWS - 1) / BAND_ROWS;
    // Each band's items in issue order, by a counting sort; the vectors keep
    // their capacity, so no frame after the first allocates.
    m_aBandStarts.assign(static_cast<std::size_t>(nBands) + 1, 0);
    m_aItemBands.resize(nItems);
    for (std::size_t i = 0; i < nItems; i++) {
        int nTop = 0, nBottom = 0, nFirst = 0, nLast = -1;
        D9ItemRows(pItems[i], &nTop, &nBottom);
        if (nTop < nBottom && nBottom > 0 && nTop < m_nHeight) {
            nFirst = std::max(0, nTop) / BAND_ROWS;
            nLast = (std::min(m_nHeight, nBottom) - 1) / BAND_ROWS;
        }
        m_aItemBands[i] = {nFirst, nLast};
        for (int b = nFirst; b <= nLast; b++)
            m_aBandStarts[static_cast<std::size_t>(b) + 1]++;
    }
    for (std::size_t b = 1; b < m_aBandStarts.size(); b++)
        m_aBandStarts[b] += m_aBandStarts[b - 1];
    m_aBandItems.resize(m_aBandStarts.back());
    m_aBandFill.assign(m_aBandStarts.begin(), m_aBandStarts.end() - 1);
    for (std::size_t i = 0; i < nItems; i++)
        for (int b = m_aItemBands[i].first; b <= m_aItemBands[i].second; b++)
            m_aBandItems[m_aBandFill[static_cast<std::size_t>(b)]++] = i;
    for (int b = 0; b < nBands; b++) {
        D9Target band = target;
        band.nClipTop = b * BAND_ROWS;
        band.nClipBottom = std::min(band.nClipTop + BAND_ROWS, m_nHeight);
        if (bClear)
            std::fill(m_aBack.begin() + static_cast<std::ptrdiff_t>(band.nClipTop) * m_nWidth,
                      m_aBack.begin() + static_cast<std::ptrdiff_t>(band.nClipBottom) * m_nWidth, m_dwClearColor);
        const std::size_t nEnd = m_aBandStarts[static_cast<std::size_t>(b) + 1];
        for (std::size_t k = m_aBandStarts[static_cast<std::size_t>(b)]; k < nEnd; k++)
            D9DrawOne(band, pItems[m_aBandItems[k]], bBlend);
    }

    m_backRecipe.bValid = bRecipe;
    if (bRecipe) {
        m_backRecipe.dwClear = m_dwClearColor;
        m_backRecipe.bBlend = bBlend;
        if (m_backRecipe.aItems.capacity() < nItems) {
            // Both buffers' recipes grow together, so only a first frame allocates.
            m_backRecipe.aItems.reserve(nItems);
            m_frontRecipe.aItems.reserve(nItems);
        }
        m_backRecipe.aItems.assign(pItems, pItems + nItems);
    }
}

HRESULT STDMETHODCALLTYPE D9Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                            const RGNDATA*)
{
    static bool bLoggedRects = false, bLoggedOverride = false;
    // Sub-rectangles need the copy swap effect.
    if ((pSourceRect != nullptr || pDestRect != nullptr) && m_eSwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (pSourceRect != nullptr || pDestRect != nullptr) {
        D9LogOnce(&bLoggedRects, "Present shows the whole back buffer; rectangles are not supported");
        return D3DERR_INVALIDCALL;
    }
    if (hDestWindowOverride != NULL && hDestWindowOverride != m_hWindow) {
        D9LogOnce(&bLoggedOverride, "Present into another window is not supported");
        return D3DERR_INVALIDCALL;
    }

    D9ResolveClear();
    if (m_pPresenter) {
        const HRESULT hr = m_pPresenter->Show(m_aBack.data(), m_bFrontValid ? m_aFront.data() : nullptr, m_nWidth,
                                              m_nHeight);
        if (FAILED(hr))
            return hr;
    }
    // The discarding and flipping swap effects leave the back buffer undefined,
    // so the buffers swap; a copying one keeps the back buffer as it was.
    if (m_eSwapEffect == D3DSWAPEFFECT_COPY) {
        m_aFront = m_aBack;
        m_frontRecipe = m_backRecipe;
    } else {
        m_aBack.swap(m_aFront);
        std::swap(m_backRecipe, m_frontRecipe);
    }
    m_bOnlyCleared = false;
    m_bFrontValid = true;
    m_nPresents++;
    return D3D_OK;
}

const std::uint32_t* D9Device::D9Front(int* pnWidth, int* pnHeight) const
{
    if (pnWidth != nullptr)
        *pnWidth = m_nWidth;
    if (pnHeight != nullptr)
        *pnHeight = m_nHeight;
    return m_bFrontValid ? m_aFront.data() : nullptr;
}

const std::uint32_t* D9PresentedFrame(IDirect3DDevice9* pDevice, int* pnWidth, int* pnHeight)
{
    if (pDevice == nullptr)
        return nullptr;
    return D9Device::From(pDevice)->D9Front(pnWidth, pnHeight);
}

unsigned D9PresentCount(IDirect3DDevice9* pDevice)
{
    return pDevice != nullptr ? D9Device::From(pDevice)->D9Presents() : 0;
}
