// The sprite object: draws queued in issue order, composed by the device at End.
#include <algorithm>
#include <new>

#include "d9_device.h"
#include "d9_texture.h"
#include "d9_unknown.h"
#include "dx_log.h"
#include "dx_sprite.h"

const IID IID_ID3DXSprite = {0xba0b762d, 0x7d28, 0x43ec, {0xb9, 0xdc, 0x2f, 0x84, 0x44, 0x3b, 0x06, 0x14}};

namespace {
// Room for a full frame of the program (201 sprites and a few hundred glyphs)
// before the queue ever grows.
constexpr std::size_t DX_QUEUE_RESERVE = 2048;
}  // namespace

DXSprite::DXSprite(D9Device* pDevice) : m_pDevice(pDevice)
{
    D3DXMatrixIdentity(&m_matTransform);
    m_aItems.reserve(DX_QUEUE_RESERVE);
    m_aOwners.reserve(DX_QUEUE_RESERVE);
    m_pDevice->AddRef();  // last: nothing above that may throw has taken it
}

DXSprite::~DXSprite()
{
    for (IUnknown* pOwner : m_aOwners)
        pOwner->Release();
    m_pDevice->Release();
}

HRESULT STDMETHODCALLTYPE DXSprite::GetDevice(LPDIRECT3DDEVICE9* ppDevice)
{
    return D9ShareReference(m_pDevice, ppDevice);
}

HRESULT STDMETHODCALLTYPE DXSprite::SetTransform(const D3DXMATRIX* pTransform)
{
    if (pTransform == nullptr)
        return D3DERR_INVALIDCALL;
    m_matTransform = *pTransform;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE DXSprite::Begin(DWORD Flags)
{
    static bool bLogged = false;
    // Render-state flags mean nothing to a software device; sorting and
    // object-space drawing would change what is drawn, and are not done.
    const DWORD dwUnsupported = D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD | D3DXSPRITE_SORT_TEXTURE |
                                D3DXSPRITE_SORT_DEPTH_FRONTTOBACK | D3DXSPRITE_SORT_DEPTH_BACKTOFRONT;
    if (Flags & dwUnsupported) {
        DXLogOnce(&bLogged, "sprite sorting, billboards and object space are not supported");
        return D3DERR_INVALIDCALL;
    }
    if (m_bBegun || (Flags & ~(dwUnsupported | D3DXSPRITE_DONOTSAVESTATE | D3DXSPRITE_DONOTMODIFY_RENDERSTATE |
                                D3DXSPRITE_ALPHABLEND)) != 0)
        return D3DERR_INVALIDCALL;
    m_bBegun = true;
    m_dwFlags = Flags;
    return D3D_OK;
}

D9DrawItem* DXSprite::Queue(double dOffsetX, double dOffsetY, IUnknown* pOwner)
{
    // One reference for each run of items from the same owner (a board of
    // lamps, a line of glyphs) keeps every owner alive until the batch is drawn.
    bool bQueued = false;
    try {
        m_aItems.emplace_back();
        bQueued = true;
        if (m_aOwners.empty() || m_aOwners.back() != pOwner) {
            m_aOwners.push_back(pOwner);
            pOwner->AddRef();
        }
    } catch (const std::bad_alloc&) {
        if (bQueued)
            m_aItems.pop_back();
        return nullptr;
    }
    // Only the 2D affine part applies: sprites lie in the z = 0 plane and the
    // target is addressed in pixels.
    const D3DXMATRIX& m = m_matTransform;
    D9DrawItem& item = m_aItems.back();
    D9Affine& xf = item.xf;
    xf.a = m._11;
    xf.b = m._12;
    xf.c = m._21;
    xf.d = m._22;
    xf.tx = static_cast<float>(dOffsetX * m._11 + dOffsetY * m._21 + m._41);
    xf.ty = static_cast<float>(dOffsetX * m._12 + dOffsetY * m._22 + m._42);
    return &item;
}

HRESULT STDMETHODCALLTYPE DXSprite::Draw(LPDIRECT3DTEXTURE9 pTexture, const RECT* pSrcRect,
                                         const D3DXVECTOR3* pCenter, const D3DXVECTOR3* pPosition, D3DCOLOR Color)
{
    if (!m_bBegun || pTexture == nullptr)
        return D3DERR_INVALIDCALL;
    D9Texture* pTex = D9Texture::From(pTexture);

    int nLeft = 0, nTop = 0, nRight = pTex->Width(), nBottom = pTex->Height();
    if (pSrcRect != nullptr) {
        // Texels beyond the texture are never read.
        nLeft = std::clamp<int>(pSrcRect->left, 0, pTex->Width());
        nTop = std::clamp<int>(pSrcRect->top, 0, pTex->Height());
        nRight = std::clamp<int>(pSrcRect->right, 0, pTex->Width());
        nBottom = std::clamp<int>(pSrcRect->bottom, 0, pTex->Height());
    }
    if (nLeft >= nRight || nTop >= nBottom)
        return D3D_OK;

    // The rectangle's top-left corner sits at position - centre in sprite space.
    const double dX = (pPosition ? pPosition->x : 0.0) - (pCenter ? pCenter->x : 0.0) - nLeft;
    const double dY = (pPosition ? pPosition->y : 0.0) - (pCenter ? pCenter->y : 0.0) - nTop;
    D9DrawItem* pItem = Queue(dX, dY, pTexture);
    if (pItem == nullptr)
        return E_OUTOFMEMORY;
    pItem->pTexture = pTex;
    pItem->nSource = pTex->SourceId();
    pItem->nSrcLeft = nLeft;
    pItem->nSrcTop = nTop;
    pItem->nSrcRight = nRight;
    pItem->nSrcBottom = nBottom;
    pItem->dwColor = Color;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE DXSprite::End()
{
    if (!m_bBegun)
        return D3DERR_INVALIDCALL;
    m_pDevice->Compose(m_aItems, (m_dwFlags & D3DXSPRITE_ALPHABLEND) != 0);
    m_aItems.clear();
    for (IUnknown* pOwner : m_aOwners)
        pOwner->Release();
    m_aOwners.clear();
    m_bBegun = false;
    return D3D_OK;
}

HRESULT WINAPI D3DXCreateSprite(LPDIRECT3DDEVICE9 pDevice, LPD3DXSPRITE* ppSprite)
{
    if (ppSprite == nullptr)
        return D3DERR_INVALIDCALL;
    *ppSprite = nullptr;
    if (pDevice == nullptr)
        return D3DERR_INVALIDCALL;
    try {
        *ppSprite = new DXSprite(D9Device::From(pDevice));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
