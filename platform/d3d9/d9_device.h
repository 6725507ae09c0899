// Layer-internal: the software device, with the batch composition D3DX's
// sprite object draws through. Not part of the Direct3D 9 API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "d3d9.h"
#include "d9_changes.h"
#include "d9_compose.h"
#include "d9_frame_cache.h"
#include "d9_raster.h"
#include "d9_unknown.h"

class D9Direct3D;
class D9Presenter;

class D9Device final : public D9Unknown<IDirect3DDevice9, IID_IDirect3DDevice9> {
public:
    D9Device(D9Direct3D* pD3D, HWND hWindow, UINT nWidth, UINT nHeight, UINT nInterval, D3DSWAPEFFECT eSwapEffect);
    ~D9Device() override;

    static D9Device* From(IDirect3DDevice9* pDevice) { return static_cast<D9Device*>(pDevice); }

    // IDirect3DDevice9
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, IDirect3DTexture9** ppTexture,
                                            HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                      const RGNDATA* pDirtyRegion) override;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                    DWORD Stencil) override;

    // Draws the items in order onto the back buffer. bBlend: source alpha over,
    // texels of zero alpha skipped; otherwise the modulated texels replace the
    // target. The device may keep the batch by swapping vectors with aItems,
    // which then holds an earlier batch: the caller clears it for its next.
    void Compose(std::vector<D9DrawItem>& aItems, bool bBlend);

    const std::uint32_t* Front(int* pnWidth, int* pnHeight) const;
    unsigned Presents() const { return m_nPresents; }

private:
    bool ComposeChanges(const D9Target& target, const D9Changes& changes, const D9DrawItem* pItems, std::size_t nItems,
                        bool bBlend, bool bClear, D3DCOLOR dwClear);
    bool ComposeInBands(const D9Target& target, const D9DrawItem* pItems, std::size_t nItems, bool bBlend, bool bClear,
                        D3DCOLOR dwClear);

    D9Direct3D* m_pD3D;
    HWND m_hWindow;  // null: headless
    D3DSWAPEFFECT m_eSwapEffect;
    int m_nWidth, m_nHeight;
    D9FrameCache m_frames;  // the back buffer and the last presented frame
    bool m_bInScene = false;
    unsigned m_nPresents = 0;
    std::unique_ptr<D9Presenter> m_pPresenter;  // windowed devices only
    // During a compose: each item's first and last band, and each band's items.
    std::vector<std::pair<int, int>> m_aItemBands;
    std::vector<std::size_t> m_aBandStarts, m_aBandFill, m_aBandItems;
    std::vector<D9Rect> m_aItemBounds;  // and where each item can draw
};
