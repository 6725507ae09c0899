// The font object: code page 949 text laid out on one baseline per line, each
// glyph's cached coverage queued into a sprite batch.
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>

#include "d9_device.h"
#include "d9_unknown.h"
#include "dx_log.h"
#include "dx_sprite.h"
#include "dx_testing.h"
#include "text.h"

const IID IID_ID3DXFont = {0xd79dbb70, 0x5f21, 0x4d36, {0xbb, 0xc2, 0xff, 0x52, 0x5c, 0x21, 0x3c, 0xdc}};

namespace {

// DrawText format bits this font understands; the rest are refused.
constexpr DWORD DX_DT_SINGLELINE = 0x00000020;
constexpr DWORD DX_DT_NOCLIP = 0x00000100;
constexpr DWORD DX_DT_NOPREFIX = 0x00000800;

constexpr DWORD DX_ANSI_CHARSET = 0;  // ANSI_CHARSET, left out of windows.h: the program names the default set

class DXFont final : public D9Unknown<ID3DXFont, IID_ID3DXFont> {
public:
    DXFont(D9Device* pDevice, std::unique_ptr<TxtFace> pFace) : m_pDevice(pDevice), m_pFace(std::move(pFace))
    {
        m_pDevice->AddRef();
        m_apAscii.fill(nullptr);
    }
    ~DXFont() override
    {
        if (m_pSprite != nullptr)
            m_pSprite->Release();
        m_pDevice->Release();
    }

    HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* ppDevice) override
    {
        return D9ShareReference(m_pDevice, ppDevice);
    }

    INT STDMETHODCALLTYPE DrawTextA(LPD3DXSPRITE pSprite, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format,
                                    D3DCOLOR Color) override;

    int Rasterised() const { return m_pFace->RasterisedCount(); }

private:
    const TxtGlyph& Glyph(char32_t ch)
    {
        if (ch < m_apAscii.size()) {
            if (m_apAscii[ch] == nullptr)
                m_apAscii[ch] = &m_pFace->Glyph(ch);
            return *m_apAscii[ch];
        }
        return m_pFace->Glyph(ch);
    }
    template <typename CharAt>
    INT LayOut(DXSprite* pSprite, CharAt charAt, std::size_t nLength, const RECT& rect, DWORD Format, D3DCOLOR Color);

    D9Device* m_pDevice;
    std::unique_ptr<TxtFace> m_pFace;
    std::array<const TxtGlyph*, 128> m_apAscii;         // cache lookups for the common case
    const std::uint64_t m_nSourceId = D9NewSourceId();  // the glyph masks never change
    DXSprite* m_pSprite = nullptr;                      // draws texts given without a sprite
};

template <typename CharAt>
INT DXFont::LayOut(DXSprite* pSprite, CharAt charAt, std::size_t nLength, const RECT& rect, DWORD Format,
                   D3DCOLOR Color)
{
    const bool bClip = (Format & DX_DT_NOCLIP) == 0;
    const int nLineHeight = m_pFace->Ascent() + m_pFace->Descent();
    int nPen = rect.left;
    int nBaseline = rect.top + m_pFace->Ascent();
    int nLines = 1;

    for (std::size_t i = 0; i < nLength; i++) {
        const char32_t ch = charAt(i);
        if (ch == U'\n' && (Format & DX_DT_SINGLELINE) == 0) {
            nPen = rect.left;
            nBaseline += nLineHeight;
            nLines++;
            continue;
        }
        if (ch == U'\r')
            continue;
        const TxtGlyph& glyph = Glyph(ch);
        const int nX = nPen + glyph.nLeft, nY = nBaseline + glyph.nTop;
        nPen += glyph.nAdvance;
        if (glyph.pCoverage == nullptr || glyph.nWidth <= 0 || glyph.nHeight <= 0)
            continue;

        static_assert(TXT_COVERAGE_SLACK >= D9_COVERAGE_SLACK);
        int nLeft = 0, nTop = 0, nRight = glyph.nWidth, nBottom = glyph.nHeight;
        if (bClip) {
            // The rectangle cuts in text space, before the sprite's transform.
            nLeft = std::max(0, rect.left - nX);
            nTop = std::max(0, rect.top - nY);
            nRight = std::min(glyph.nWidth, rect.right - nX);
            nBottom = std::min(glyph.nHeight, rect.bottom - nY);
            if (nLeft >= nRight || nTop >= nBottom)
                continue;
        }
        D9DrawItem* pItem = pSprite->Queue(nX, nY, this);
        if (pItem == nullptr)
            throw std::bad_alloc();  // DrawTextA answers 0
        pItem->pCoverage = glyph.pCoverage;
        pItem->nSource = m_nSourceId;
        pItem->nPitch = glyph.nPitch;
        pItem->nSrcLeft = nLeft;
        pItem->nSrcTop = nTop;
        pItem->nSrcRight = nRight;
        pItem->nSrcBottom = nBottom;
        pItem->dwColor = Color;
    }
    return nLines * nLineHeight;
}

INT STDMETHODCALLTYPE DXFont::DrawTextA(LPD3DXSPRITE pSprite, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format,
                                        D3DCOLOR Color)
{
    static bool bLoggedFormat = false, bLoggedSprite = false;
    if (pString == nullptr || pRect == nullptr)
        return 0;
    if ((Format & ~(DX_DT_SINGLELINE | DX_DT_NOCLIP | DX_DT_NOPREFIX)) != 0) {
        DXLogOnce(&bLoggedFormat, "DrawText: only left, top aligned text is supported");
        return 0;
    }
    DXSprite* pTarget = pSprite != nullptr ? DXSprite::From(pSprite) : nullptr;
    if (pTarget != nullptr && !pTarget->Begun()) {
        DXLogOnce(&bLoggedSprite, "DrawText: the sprite given is not between Begin and End");
        return 0;
    }

    // Without a sprite the text is drawn at once through the font's own.
    bool bOwnSprite = false;
    if (pTarget == nullptr) {
        if (m_pSprite == nullptr)
            m_pSprite = new (std::nothrow) DXSprite(m_pDevice);
        if (m_pSprite == nullptr || FAILED(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND)))
            return 0;
        pTarget = m_pSprite;
        bOwnSprite = true;
    }

    const std::size_t nBytes = Count < 0 ? std::char_traits<char>::length(pString) : static_cast<std::size_t>(Count);
    INT nHeight = 0;
    // A glyph, the decoded text or a queued draw that finds no memory fails
    // the call: what was queued before it is still drawn.
    try {
        if (nBytes > 0) {
            // Code page 949 keeps ASCII as it is: such text needs no decoding (and no allocation).
            const bool bAscii = std::all_of(pString, pString + nBytes, [](char c) { return (c & 0x80) == 0; });
            if (bAscii) {
                nHeight = LayOut(
                    pTarget, [pString](std::size_t i) { return static_cast<char32_t>(pString[i]); }, nBytes, *pRect,
                    Format, Color);
            } else {
                const int nLength = static_cast<int>(std::min<std::size_t>(nBytes, 0x7FFFFFFF));
                const std::u32string sText = TxtDecodeAnsi(pString, nLength);
                nHeight = LayOut(
                    pTarget, [&sText](std::size_t i) { return sText[i]; }, sText.size(), *pRect, Format, Color);
            }
        }
    } catch (const std::bad_alloc&) {
        nHeight = 0;
    }
    if (bOwnSprite)
        m_pSprite->End();
    return nHeight;
}

}  // namespace

int DXFontRasterisedCount(ID3DXFont* pFont)
{
    return pFont != nullptr ? static_cast<DXFont*>(pFont)->Rasterised() : 0;
}

HRESULT WINAPI D3DXCreateFontA(LPDIRECT3DDEVICE9 pDevice, INT Height, UINT Width, UINT Weight, UINT, BOOL Italic,
                               DWORD CharSet, DWORD, DWORD, DWORD, LPCSTR pFaceName, LPD3DXFONT* ppFont)
{
    static bool bLoggedWidth = false, bLoggedCharSet = false;
    if (ppFont == nullptr)
        return D3DERR_INVALIDCALL;
    *ppFont = nullptr;
    if (pDevice == nullptr)
        return D3DERR_INVALIDCALL;
    if (Width != 0)
        DXLogOnce(&bLoggedWidth, "D3DXCreateFont: character widths follow the face; the width asked for is ignored");
    // The face name arrives in the ANSI code page, like every narrow text.
    std::u32string sFamily;
    try {
        if (pFaceName != nullptr)
            sFamily = TxtDecodeAnsi(pFaceName);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The character set names the language the face must cover, never the
    // locale: only an explicit Hangul set asks for Korean; the default set
    // and any other for the Latin letters of English. A face name no font
    // carries falls back as fontconfig does, to the default sans for that
    // language, whose Latin shapes (the ASCII texts' '<' and '>' among them)
    // are the usual ones.
    const char* pszLang = CharSet == HANGUL_CHARSET ? "ko" : "en";
    if (CharSet != DX_ANSI_CHARSET && CharSet != DEFAULT_CHARSET && CharSet != HANGUL_CHARSET)
        DXLogOnce(&bLoggedCharSet, "D3DXCreateFont: a character set other than ANSI, default or Hangul covers English");
    try {
        std::unique_ptr<TxtFace> pFace =
            TxtFace::Create(sFamily, Height, static_cast<int>(Weight), Italic != FALSE, pszLang);
        if (!pFace)
            return E_FAIL;
        *ppFont = new DXFont(D9Device::From(pDevice), std::move(pFace));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
