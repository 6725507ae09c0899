// Layer-internal: the sprite object's batch, which the font's glyphs join.
#pragma once

#include <vector>

#include "d3dx9.h"
#include "d9_compose.h"
#include "d9_unknown.h"

class D9Device;

class DXSprite final : public D9Unknown<ID3DXSprite, IID_ID3DXSprite> {
public:
    explicit DXSprite(D9Device* pDevice);
    ~DXSprite() override;

    static DXSprite* From(ID3DXSprite* pSprite) { return static_cast<DXSprite*>(pSprite); }

    HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* ppDevice) override;
    HRESULT STDMETHODCALLTYPE SetTransform(const D3DXMATRIX* pTransform) override;
    HRESULT STDMETHODCALLTYPE Begin(DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE Draw(LPDIRECT3DTEXTURE9 pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
                                   const D3DXVECTOR3* pPosition, D3DCOLOR Color) override;
    HRESULT STDMETHODCALLTYPE End() override;

    bool Begun() const { return m_bBegun; }
    // Queues an item whose source point p lands at (p + offset) in sprite
    // space, then goes through the current transform, and returns it for the
    // caller to fill in the rest: an item built in place is read back at
    // once, where one built beside and copied in would make the copy wait for
    // its field-by-field stores. pOwner is held until drawn. Null, with
    // nothing queued, when there is no memory for it.
    D9DrawItem* Queue(double dOffsetX, double dOffsetY, IUnknown* pOwner);

private:
    D9Device* m_pDevice;
    D3DXMATRIX m_matTransform;
    bool m_bBegun = false;
    DWORD m_dwFlags = 0;
    std::vector<D9DrawItem> m_aItems;
    std::vector<IUnknown*> m_aOwners;  // held until the batch is drawn
};
