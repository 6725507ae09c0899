// Layer-internal: the software device's textures, one level in plain memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3d9.h"
#include "d9_unknown.h"

class D9Device;

// Part of a texture row: blend [n0, nSolid0), copy the opaque [nSolid0,
// nSolid1), blend [nSolid1, n1). Texels outside a row's spans have alpha 0.
// Short clear gaps and short opaque runs are left inside the blended parts:
// blending is exact at alpha 0 and 255, and a row of few long spans costs a
// blit fewer mispredicted branches than one of many short ones.
struct D9Span {
    int n0, nSolid0, nSolid1, n1;
};

class D9Texture final : public D9Unknown<IDirect3DTexture9, IID_IDirect3DTexture9> {
public:
    D9Texture(D9Device* pDevice, UINT nWidth, UINT nHeight, D3DFORMAT eFormat, D3DPOOL ePool);
    ~D9Texture() override;

    static D9Texture* From(IDirect3DTexture9* pTexture) { return static_cast<D9Texture*>(pTexture); }

    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override;
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                       DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) override;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    const std::uint32_t* Texels() const { return m_aTexels.data(); }
    bool Opaque() const { return m_bOpaque; }
    // Row y's spans, left to right; one blended span over each whole row
    // when there was no memory for more.
    const D9Span* SpansBegin(int y) const
    {
        return m_aRowSpans.empty() ? &m_wholeRow : m_aSpans.data() + m_aRowSpans[static_cast<std::size_t>(y)];
    }
    const D9Span* SpansEnd(int y) const
    {
        return m_aRowSpans.empty() ? &m_wholeRow + 1 : m_aSpans.data() + m_aRowSpans[static_cast<std::size_t>(y) + 1];
    }
    // Row y has no texel above alpha 0; false where that is not known (no spans).
    bool RowClear(int y) const
    {
        return !m_aRowSpans.empty() &&
               m_aRowSpans[static_cast<std::size_t>(y)] == m_aRowSpans[static_cast<std::size_t>(y) + 1];
    }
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
    // Direct fill by the layer's loaders, whatever the pool; TexelsWritten after.
    std::uint32_t* WritableTexels() { return m_aTexels.data(); }
    void TexelsWritten() { Analyse(); }

private:
    void Analyse();
    // The source id, spans and blend terms of the texels, whose opacity is known.
    void Index();
    void FindSpans();
    void MakeBlendTerms();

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
    D9Span m_wholeRow;
    std::uint64_t m_nSourceId = 0;
};
