// The software device: a back buffer in memory, scenes, clears and Present.
#include <algorithm>
#include <new>

#include "d9_device.h"
#include "d9_direct3d.h"
#include "d9_limits.h"
#include "d9_log.h"
#include "d9_offscreen.h"
#include "d9_present.h"
#include "d9_texture.h"
#include "d9_unknown.h"

const IID IID_IDirect3DDevice9 = {0xd0223b96, 0xbf7a, 0x43fd, {0x92, 0xbd, 0xa4, 0x3b, 0x0d, 0x82, 0xb9, 0xeb}};

D9Device::D9Device(D9Direct3D* pD3D, HWND hWindow, UINT nWidth, UINT nHeight, UINT nInterval, D3DSWAPEFFECT eSwapEffect)
    : m_pD3D(pD3D), m_hWindow(hWindow), m_eSwapEffect(eSwapEffect), m_nWidth(static_cast<int>(nWidth)),
      m_nHeight(static_cast<int>(nHeight)), m_frames(m_nWidth, m_nHeight)
{
    if (m_hWindow != NULL)
        m_pPresenter = std::make_unique<D9Presenter>(m_hWindow, nInterval);
    m_pD3D->AddRef();  // last: nothing above that may throw has taken it
}

D9Device::~D9Device()
{
    m_pPresenter.reset();
    m_pD3D->Release();
}

HRESULT STDMETHODCALLTYPE D9Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                                  D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle)
{
    static bool bLoggedFormat = false, bLoggedUsage = false, bLoggedLevels = false;
    if (ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (Width == 0 || Height == 0 || Width > D9_MAX_SIDE || Height > D9_MAX_SIDE || pSharedHandle != nullptr)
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
    try {
        *ppTexture = new D9Texture(this, Width, Height, Format, Pool);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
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

HRESULT STDMETHODCALLTYPE D9Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float, DWORD)
{
    // There is no depth or stencil buffer to clear.
    if (Flags != D3DCLEAR_TARGET || (Count != 0 && pRects == nullptr))
        return D3DERR_INVALIDCALL;
    if (Count == 0 || pRects == nullptr) {
        m_frames.ClearWhole(Color);
        return D3D_OK;
    }
    std::uint32_t* pBack = m_frames.WriteBack();
    for (DWORD i = 0; i < Count; i++) {
        const int nX0 = std::clamp<int>(pRects[i].x1, 0, m_nWidth), nX1 = std::clamp<int>(pRects[i].x2, 0, m_nWidth);
        const int nY0 = std::clamp<int>(pRects[i].y1, 0, m_nHeight), nY1 = std::clamp<int>(pRects[i].y2, 0, m_nHeight);
        for (int y = nY0; y < nY1; y++)
            std::fill_n(pBack + static_cast<std::ptrdiff_t>(y) * m_nWidth + nX0, std::max(0, nX1 - nX0), Color);
    }
    return D3D_OK;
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

    m_frames.ResolveClear();
    if (m_pPresenter) {
        const HRESULT hr = m_pPresenter->Show(m_frames.Back(), m_nWidth, m_nHeight, m_frames.BackRepeatsFront(),
                                              m_frames.FrontChanges());
        if (FAILED(hr))
            return hr;
    }
    // The discarding and flipping swap effects leave the back buffer undefined,
    // so the buffers swap; a copying one keeps the back buffer as it was.
    m_frames.Presented(m_eSwapEffect == D3DSWAPEFFECT_COPY);
    m_nPresents++;
    return D3D_OK;
}

const std::uint32_t* D9Device::Front(int* pnWidth, int* pnHeight) const
{
    if (pnWidth != nullptr)
        *pnWidth = m_nWidth;
    if (pnHeight != nullptr)
        *pnHeight = m_nHeight;
    return m_frames.Front();
}

const std::uint32_t* D9PresentedFrame(IDirect3DDevice9* pDevice, int* pnWidth, int* pnHeight)
{
    if (pDevice == nullptr)
        return nullptr;
    return D9Device::From(pDevice)->Front(pnWidth, pnHeight);
}

unsigned D9PresentCount(IDirect3DDevice9* pDevice)
{
    return pDevice != nullptr ? D9Device::From(pDevice)->Presents() : 0;
}
