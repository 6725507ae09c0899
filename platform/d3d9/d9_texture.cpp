// One-level textures in plain memory, analysed into runs on unlock.
#include <algorithm>
#include <new>

#include "d9_device.h"
#include "d9_texture.h"
#include "d9_unknown.h"

const IID IID_IDirect3DTexture9 = {0x85c31227, 0x3de5, 0x4f00, {0x9b, 0x3a, 0xf1, 0x1a, 0xc3, 0x8c, 0x18, 0xb5}};

D9Texture::D9Texture(D9Device* pDevice, UINT nWidth, UINT nHeight, D3DFORMAT eFormat, D3DPOOL ePool)
    : m_pDevice(pDevice), m_nWidth(static_cast<int>(nWidth)), m_nHeight(static_cast<int>(nHeight)),
      m_eFormat(eFormat), m_ePool(ePool),
      m_aTexels(static_cast<std::size_t>(nWidth) * nHeight, eFormat == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u),
      m_wholeRow{0, 0, 0, m_nWidth}
{
    m_pDevice->AddRef();
    // The blank texels are what Analyse would leave them, and all alike:
    // opaque without an alpha channel, clear with one. A loader fills them
    // at once, so they are not read through for that.
    m_bOpaque = eFormat == D3DFMT_X8R8G8B8 || m_aTexels.empty();
    Index();
}

D9Texture::~D9Texture() { m_pDevice->Release(); }

HRESULT STDMETHODCALLTYPE D9Texture::GetDevice(IDirect3DDevice9** ppDevice)
{
    return D9ShareReference(m_pDevice, ppDevice);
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
        Analyse();
    return D3D_OK;
}

namespace {
enum class D9Alpha { Clear, Soft, Opaque };
D9Alpha D9AlphaOf(std::uint32_t t)
{
    const std::uint32_t a = t >> 24;
    return a == 0 ? D9Alpha::Clear : a == 255 ? D9Alpha::Opaque : D9Alpha::Soft;
}
}  // namespace

// Blits read these spans, not the alpha, so they must follow every write.
void D9Texture::Analyse()
{
    if (m_eFormat == D3DFMT_X8R8G8B8) {
        // No alpha channel: every texel is opaque when drawn.
        for (std::uint32_t& t : m_aTexels)
            t |= 0xFF000000u;
        m_bOpaque = true;
    } else {
        m_bOpaque = std::all_of(m_aTexels.begin(), m_aTexels.end(), [](std::uint32_t t) { return t >> 24 == 0xFF; });
    }
    Index();
}

void D9Texture::Index()
{
    m_nSourceId = D9NewSourceId();
    // Spans and blend terms only speed blits up: without the memory for them
    // a texture is blended whole, from its texels.
    m_aBlendTerms.clear();
    try {
        FindSpans();
        MakeBlendTerms();
    } catch (const std::bad_alloc&) {
        if (m_aRowSpans.size() != static_cast<std::size_t>(m_nHeight) + 1) {
            m_aSpans.clear();
            m_aRowSpans.clear();
        }
        m_aBlendTerms.clear();
    }
}

void D9Texture::FindSpans()
{
    // Below these lengths a clear gap is blended through and an opaque run blended.
    constexpr int MIN_GAP = 8, MIN_COPY = 8;
    m_aSpans.clear();
    m_aRowSpans.assign(1, 0);
    // Whether every texel is opaque is known already.
    const bool bAllOpaque = m_bOpaque;
    for (int y = 0; y < m_nHeight; y++) {
        const std::uint32_t* pRow = m_aTexels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth);
        // A row of opaque texels is one span, found without walking it texel
        // by texel (a background picture's every row): the AND of its texels
        // keeps alpha 255 only then.
        std::uint32_t dwAll = 0xFFFFFFFFu;
        for (int x = 0; x < m_nWidth && !bAllOpaque; x++)
            dwAll &= pRow[x];
        if (bAllOpaque || dwAll >= 0xFF000000u) {
            const int n = m_nWidth;
            m_aSpans.push_back(n >= MIN_COPY ? D9Span{0, 0, n, n} : D9Span{0, n, n, n});
            m_aRowSpans.push_back(m_aSpans.size());
            continue;
        }
        bool bOpen = false, bCopy = false;
        D9Span span{};
        int nInkEnd = 0;
        auto close = [&](int n1) {
            if (!bCopy)
                span.nSolid0 = span.nSolid1 = n1;
            span.n1 = n1;
            m_aSpans.push_back(span);
            bOpen = bCopy = false;
        };
        for (int x = 0; x < m_nWidth;) {
            const D9Alpha eKind = D9AlphaOf(pRow[x]);
            int nEnd = x + 1;
            while (nEnd < m_nWidth && D9AlphaOf(pRow[nEnd]) == eKind)
                nEnd++;
            if (eKind == D9Alpha::Clear) {
                if (bOpen && (nEnd - x >= MIN_GAP || nEnd == m_nWidth))
                    close(nInkEnd);
            } else if (eKind == D9Alpha::Opaque && nEnd - x >= MIN_COPY) {
                if (bOpen && bCopy)
                    close(x);
                if (!bOpen)
                    span.n0 = x;
                span.nSolid0 = x;
                span.nSolid1 = nEnd;
                bOpen = bCopy = true;
                nInkEnd = nEnd;
            } else {
                if (!bOpen)
                    span.n0 = x;
                bOpen = true;
                nInkEnd = nEnd;
            }
            x = nEnd;
        }
        if (bOpen)
            close(nInkEnd);
        m_aRowSpans.push_back(m_aSpans.size());
    }
}

void D9Texture::MakeBlendTerms()
{
    // Sprite sheets are small; a big translucent picture is blended from its texels.
    constexpr std::size_t MAX_TERMS_TEXELS = std::size_t{1} << 20, PAD = 8;
    if (!m_bOpaque && m_aTexels.size() <= MAX_TERMS_TEXELS) {
        const std::size_t nPlane = m_aTexels.size() + PAD;
        m_nTermsPlane = nPlane;
        m_aBlendTerms.resize(nPlane * 3);
        std::fill_n(m_aBlendTerms.begin(), 2 * nPlane, 128u << 16 | 128u);  // the padding: d stays
        std::fill_n(m_aBlendTerms.begin() + static_cast<std::ptrdiff_t>(2 * nPlane), nPlane, 255u << 16 | 255u);
        for (std::size_t i = 0; i < m_aTexels.size(); i++) {
            const std::uint32_t t = m_aTexels[i], a = t >> 24;
            auto term = [&](int nShift) { return ((t >> nShift) & 0xFF) * a + 128; };
            m_aBlendTerms[i] = term(16) << 16 | term(0);
            m_aBlendTerms[nPlane + i] = term(24) << 16 | term(8);
            m_aBlendTerms[2 * nPlane + i] = (255 - a) << 16 | (255 - a);
        }
    }
}
