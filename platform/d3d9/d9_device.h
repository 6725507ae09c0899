// Layer-internal: the software device, its textures and the compositor that
// D3DX's sprite object draws through. Not part of the Direct3D 9 API.
#pragma once

#include <cstddef>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "d3d9.h"

class D9Presenter;

// Logs a missing or refused feature once per call site, then stays quiet.
void D9LogOnce(bool* pbLogged, const char* pszWhat);

// Maps a source point (x, y) to the target: (x * a + y * c + tx, x * b + y * d + ty),
// the row-vector convention of the matrices that produce it.
struct D9Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const D9Affine&) const = default;
};

// A fresh identity for texel content (a texture's texels as last written, a
// font's glyph masks): two draws from the same identity read the same texels.
std::uint64_t D9NewSourceId();

class D9Texture;

constexpr int D9_COVERAGE_SLACK = 8;

// One queued draw: a rectangle of a texture or of 8-bit coverage, mapped onto
// the target, modulated by a colour. Texels are read when it is drawn.
struct D9DrawItem {
    const D9Texture* pTexture = nullptr;      // or null with pCoverage
    // A glyph mask, alpha = coverage x colour alpha; readable for
    // D9_COVERAGE_SLACK bytes past its last row.
    const std::uint8_t* pCoverage = nullptr;
    int nPitch = 0;                           // bytes per coverage row
    int nSrcLeft = 0, nSrcTop = 0, nSrcRight = 0, nSrcBottom = 0;  // right and bottom exclusive
    D9Affine xf;                              // absolute source coordinates to target pixels
    D3DCOLOR dwColor = 0xFFFFFFFF;
    std::uint64_t nSource = 0;                // D9NewSourceId of the texels read
    bool operator==(const D9DrawItem&) const = default;
};

bool D9SameIid(REFIID a, REFIID b);
bool D9IsUnknown(REFIID riid);

class D9Direct3D final : public IDirect3D9 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                           D3DPRESENT_PARAMETERS* pPresentationParameters,
                                           IDirect3DDevice9** ppReturnedDeviceInterface) override;

private:
    ULONG m_nRefs = 1;
};

class D9Device final : public IDirect3DDevice9 {
public:
    D9Device(D9Direct3D* pD3D, HWND hWindow, UINT nWidth, UINT nHeight, UINT nInterval, D3DSWAPEFFECT eSwapEffect);
    ~D9Device() override;

    static D9Device* From(IDirect3DDevice9* pDevice) { return static_cast<D9Device*>(pDevice); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDirect3DDevice9
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** ppD3D9) override;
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
    // texels of zero alpha skipped; otherwise the modulated texels replace the target.
    void D9Compose(const D9DrawItem* pItems, std::size_t nItems, bool bBlend);

    const std::uint32_t* D9Front(int* pnWidth, int* pnHeight) const;
    unsigned D9Presents() const { return m_nPresents; }

private:
    void D9ResolveClear();

    ULONG m_nRefs = 1;
    D9Direct3D* m_pD3D;
    HWND m_hWindow;  // null: headless
    D3DSWAPEFFECT m_eSwapEffect;
    int m_nWidth, m_nHeight;
    // The back buffer and the last presented frame; Present swaps them.
    std::vector<std::uint32_t> m_aBack, m_aFront;
    bool m_bFrontValid = false;
    // How a buffer's pixels were made, when that was one whole-target clear
    // and then one batch: the same again would give the same pixels, so a
    // frame that repeats it into that buffer is not composed again (an idle
    // game repeats every frame). Swapped along with the buffers.
    struct D9Recipe {
        bool bValid = false;
        D3DCOLOR dwClear = 0;
        bool bBlend = false;
        std::vector<D9DrawItem> aItems;
    };
    D9Recipe m_backRecipe, m_frontRecipe;
    bool m_bOnlyCleared = false;  // this frame so far: a pending whole-target clear, nothing else
    // A whole-target clear not yet written: the first draw may cover it all.
    bool m_bClearPending = false;
    D3DCOLOR m_dwClearColor = 0;
    bool m_bInScene = false;
    unsigned m_nPresents = 0;
    std::unique_ptr<D9Presenter> m_pPresenter;  // windowed devices only
    // During a compose: each item's first and last band, and each band's items.
    std::vector<std::pair<int, int>> m_aItemBands;
    std::vector<std::size_t> m_aBandStarts, m_aBandFill, m_aBandItems;
};

// Part of a texture row: blend [n0, nSolid0), copy the opaque [nSolid0,
// nSolid1), blend [nSolid1, n1). Texels outside a row's spans have alpha 0.
// Short clear gaps and short opaque runs are left inside the blended parts:
// blending is exact at alpha 0 and 255, and a row of few long spans costs a
// blit fewer mispredicted branches than one of many short ones.
struct D9Span {
    int n0, nSolid0, nSolid1, n1;
};

class D9Texture final : public IDirect3DTexture9 {
public:
    D9Texture(D9Device* pDevice, UINT nWidth, UINT nHeight, D3DFORMAT eFormat, D3DPOOL ePool);
    ~D9Texture() override;

    static D9Texture* From(IDirect3DTexture9* pTexture) { return static_cast<D9Texture*>(pTexture); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                       DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) override;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    const std::uint32_t* Texels() const { return m_aTexels.data(); }
    bool Opaque() const { return m_bOpaque; }
    // Row y's spans, left to right.
    const D9Span* SpansBegin(int y) const { return m_aSpans.data() + m_aRowSpans[static_cast<std::size_t>(y)]; }
    const D9Span* SpansEnd(int y) const { return m_aSpans.data() + m_aRowSpans[static_cast<std::size_t>(y) + 1]; }
    std::uint64_t SourceId() const { return m_nSourceId; }  // new with every write of the texels
    // Each texel's blend terms, two 16-bit channels to a 32-bit word as in
    // the texel: blue and red, then green and alpha, each channel x alpha +
    // 128; and 255 - alpha in both halves. With t = term + d's channel x
    // inverse, alpha over d rounded to nearest is (t + (t >> 8)) >> 8, as
    // D9Over rounds. Only for translucent textures that are not very large;
    // eight texels of "leave d as it is" follow the last.
    struct BlendTerms {
        const std::uint32_t* pBlueRed;
        const std::uint32_t* pGreenAlpha;
        const std::uint32_t* pInverse;
    };
    bool HasBlendTerms() const { return !m_aBlendTerms.empty(); }
    BlendTerms Terms(std::size_t nTexel) const
    {
        const std::uint32_t* p = m_aBlendTerms.data() + nTexel;
        return {p, p + m_nTermsPlane, p + 2 * m_nTermsPlane};
    }
    // Direct fill by the layer's loaders, whatever the pool; D9Written after.
    std::uint32_t* D9Write() { return m_aTexels.data(); }
    void D9Written() { D9Analyse(); }

private:
    void D9Analyse();

    ULONG m_nRefs = 1;
    D9Device* m_pDevice;
    int m_nWidth, m_nHeight;
    D3DFORMAT m_eFormat;
    D3DPOOL m_ePool;
    std::vector<std::uint32_t> m_aTexels;
    bool m_bLocked = false, m_bLockWrites = false;
    bool m_bOpaque = false;
    std::vector<std::uint32_t> m_aBlendTerms;  // three planes: blue and red, green and alpha, inverses
    std::size_t m_nTermsPlane = 0;
    std::vector<D9Span> m_aSpans;           // every row's spans in turn
    std::vector<std::size_t> m_aRowSpans;   // where each row's spans start, and one past the last
    std::uint64_t m_nSourceId = 0;
};

// The compositor's target: rows of nPitch texels, drawn only in rows
// nClipTop to nClipBottom (exclusive).
struct D9Target {
    std::uint32_t* pPixels;
    int nWidth, nHeight, nPitch;
    int nClipTop = 0, nClipBottom = INT_MAX;
};

// True when the item alone writes every target pixel with a value that does
// not depend on what was there.
bool D9CoversOpaquely(const D9Target& target, const D9DrawItem& item, bool bBlend);
// The target rows an item can touch: nTop to nBottom (exclusive), unclipped.
void D9ItemRows(const D9DrawItem& item, int* pnTop, int* pnBottom);
void D9DrawOne(const D9Target& target, const D9DrawItem& item, bool bBlend);
