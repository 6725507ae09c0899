// The compositor: textured and coverage rectangles onto a 32-bit target.
#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "d9_device.h"

namespace {

// Rounds x / 255 for two 16-bit lanes at once (x lanes at most 255 * 255).
inline std::uint32_t D9Div255Pair(std::uint32_t x)
{
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

inline std::uint32_t D9Mul255(std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Source alpha over destination on all four channels (SRCALPHA, INVSRCALPHA).
inline std::uint32_t D9Over(std::uint32_t s, std::uint32_t d)
{
    const std::uint32_t a = s >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return s;
    const std::uint32_t na = 255 - a;
    const std::uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na;
    const std::uint32_t ag = ((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * na;
    return D9Div255Pair(rb) | (D9Div255Pair(ag) << 8);
}

inline std::uint32_t D9Modulate(std::uint32_t t, std::uint32_t c)
{
    if (c == 0xFFFFFFFFu)
        return t;
    return D9Mul255(t >> 24, c >> 24) << 24 | D9Mul255((t >> 16) & 0xFF, (c >> 16) & 0xFF) << 16 |
           D9Mul255((t >> 8) & 0xFF, (c >> 8) & 0xFF) << 8 | D9Mul255(t & 0xFF, c & 0xFF);
}

// The colour with its alpha scaled by a coverage value.
inline std::uint32_t D9CoverageTexel(std::uint32_t nCoverage, std::uint32_t c)
{
    return D9Mul255(nCoverage, c >> 24) << 24 | (c & 0x00FFFFFFu);
}

inline void D9Put(std::uint32_t* pDst, std::uint32_t s, bool bBlend)
{
    *pDst = bBlend ? D9Over(s, *pDst) : s;
}

bool D9IsIntegerTranslation(const D9Affine& xf)
{
    return xf.a == 1.0f && xf.b == 0.0f && xf.c == 0.0f && xf.d == 1.0f && std::fabs(xf.tx) < 1e7f &&
           std::fabs(xf.ty) < 1e7f && xf.tx == std::floor(xf.tx) && xf.ty == std::floor(xf.ty);
}

// Source alpha over four target pixels at once. The exact division by 255
// leaves alpha 0 and 255 exact, so no texel needs a branch.
#ifdef __SSE2__
inline __m128i D9Blend4(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
    auto half = [&](__m128i s16, __m128i d16) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);  // each texel's alpha
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(c255, a)));
        t = _mm_add_epi16(t, c128);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                            half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
}
#endif

inline void D9Over4(std::uint32_t* pDst, const std::uint32_t* pSrc)
{
#ifdef __SSE2__
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDst));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst), D9Blend4(s, d));
#else
    for (int i = 0; i < 4; i++)
        pDst[i] = D9Over(pSrc[i], pDst[i]);
#endif
}

void D9OverRow(std::uint32_t* pDst, const std::uint32_t* pSrc, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        D9Over4(pDst + i, pSrc + i);
    for (; i < n; i++)
        pDst[i] = D9Over(pSrc[i], pDst[i]);
}

// A row of glyph coverage in one colour: alpha = coverage x the colour's alpha.
void D9CoverageRow(std::uint32_t* pDst, const std::uint8_t* pCoverage, int n, std::uint32_t dwColor)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint32_t nFour;
        std::memcpy(&nFour, pCoverage + i, 4);
        if (nFour == 0)
            continue;  // the space between strokes
        const std::uint32_t aTexels[4] = {D9CoverageTexel(pCoverage[i], dwColor), D9CoverageTexel(pCoverage[i + 1], dwColor),
                                          D9CoverageTexel(pCoverage[i + 2], dwColor),
                                          D9CoverageTexel(pCoverage[i + 3], dwColor)};
        D9Over4(pDst + i, aTexels);
    }
    for (; i < n; i++)
        if (pCoverage[i] != 0)
            pDst[i] = D9Over(D9CoverageTexel(pCoverage[i], dwColor), pDst[i]);
}

void D9DrawTranslated(const D9Target& target, const D9DrawItem& item, bool bBlend)
{
    const int nTx = static_cast<int>(item.xf.tx), nTy = static_cast<int>(item.xf.ty);
    const int nX0 = std::max(0, item.nSrcLeft + nTx), nX1 = std::min(target.nWidth, item.nSrcRight + nTx);
    const int nY0 = std::max(target.nClipTop, item.nSrcTop + nTy);
    const int nY1 = std::min({target.nHeight, target.nClipBottom, item.nSrcBottom + nTy});
    if (nX0 >= nX1 || nY0 >= nY1)
        return;
    const int nSx0 = nX0 - nTx, nSx1 = nX1 - nTx;
    const std::uint32_t dwColor = item.dwColor;

    if (item.pTexture != nullptr && dwColor == 0xFFFFFFFFu && (!bBlend || item.pTexture->Opaque()) && nX0 == 0 &&
        nX1 == target.nWidth && target.nPitch == target.nWidth && nSx0 == 0 &&
        nSx1 == item.pTexture->Width()) {
        // Whole rows on both sides: one copy for the block.
        std::memcpy(target.pPixels + static_cast<std::ptrdiff_t>(nY0) * target.nPitch,
                    item.pTexture->Texels() + static_cast<std::ptrdiff_t>(nY0 - nTy) * item.pTexture->Width(),
                    static_cast<std::size_t>(nY1 - nY0) * static_cast<std::size_t>(target.nWidth) * 4);
        return;
    }
    for (int y = nY0; y < nY1; y++) {
        const int nSy = y - nTy;
        std::uint32_t* pDst = target.pPixels + static_cast<std::ptrdiff_t>(y) * target.nPitch;
        if (item.pCoverage != nullptr) {
            const std::uint8_t* pSrc = item.pCoverage + static_cast<std::ptrdiff_t>(nSy) * item.nPitch;
            if (bBlend) {
                D9CoverageRow(pDst + nX0, pSrc + nSx0, nSx1 - nSx0, dwColor);
                continue;
            }
            for (int x = nSx0; x < nSx1; x++)
                pDst[x + nTx] = D9CoverageTexel(pSrc[x], dwColor);
            continue;
        }
        const D9Texture& tex = *item.pTexture;
        const std::uint32_t* pSrc = tex.Texels() + static_cast<std::ptrdiff_t>(nSy) * tex.Width();
        if (dwColor == 0xFFFFFFFFu && (!bBlend || tex.Opaque())) {
            std::memcpy(pDst + nX0, pSrc + nSx0, static_cast<std::size_t>(nSx1 - nSx0) * 4);
        } else if (dwColor == 0xFFFFFFFFu) {
            const D9RowSpans& spans = tex.Spans(nSy);
            const int nLo = std::max(nSx0, spans.nInk0), nHi = std::min(nSx1, spans.nInk1);
            if (nLo >= nHi)
                continue;
            const int nSolid0 = std::clamp(spans.nSolid0, nLo, nHi), nSolid1 = std::clamp(spans.nSolid1, nSolid0, nHi);
            // Only the soft edges either side of the opaque run need blending.
            D9OverRow(pDst + nLo + nTx, pSrc + nLo, nSolid0 - nLo);
            std::copy(pSrc + nSolid0, pSrc + nSolid1, pDst + nSolid0 + nTx);
            D9OverRow(pDst + nSolid1 + nTx, pSrc + nSolid1, nHi - nSolid1);
        } else {
            for (int x = nSx0; x < nSx1; x++)
                D9Put(pDst + x + nTx, D9Modulate(pSrc[x], dwColor), bBlend);
        }
    }
}

// Bilinear sample at source point (u, v), texel centres at half-integers,
// clamped to the item's source rectangle.
std::uint32_t D9Sample(const D9DrawItem& item, double u, double v)
{
    u -= 0.5;
    v -= 0.5;
    const double fx0 = std::floor(u), fy0 = std::floor(v);
    const std::uint32_t wx = static_cast<std::uint32_t>(std::lround((u - fx0) * 256.0));
    const std::uint32_t wy = static_cast<std::uint32_t>(std::lround((v - fy0) * 256.0));
    const int x0 = std::clamp(static_cast<int>(fx0), item.nSrcLeft, item.nSrcRight - 1);
    const int x1 = std::clamp(static_cast<int>(fx0) + 1, item.nSrcLeft, item.nSrcRight - 1);
    const int y0 = std::clamp(static_cast<int>(fy0), item.nSrcTop, item.nSrcBottom - 1);
    const int y1 = std::clamp(static_cast<int>(fy0) + 1, item.nSrcTop, item.nSrcBottom - 1);

    auto fetch = [&](int x, int y) -> std::uint32_t {
        if (item.pCoverage != nullptr)
            return item.pCoverage[static_cast<std::ptrdiff_t>(y) * item.nPitch + x];
        return item.pTexture->Texels()[static_cast<std::ptrdiff_t>(y) * item.pTexture->Width() + x];
    };
    const std::uint32_t c00 = fetch(x0, y0), c10 = fetch(x1, y0), c01 = fetch(x0, y1), c11 = fetch(x1, y1);
    const int nChannels = item.pCoverage != nullptr ? 1 : 4;
    std::uint32_t nOut = 0;
    for (int k = 0; k < nChannels; k++) {
        const int s = 8 * k;
        const std::uint32_t top = ((c00 >> s) & 0xFF) * (256 - wx) + ((c10 >> s) & 0xFF) * wx;
        const std::uint32_t bottom = ((c01 >> s) & 0xFF) * (256 - wx) + ((c11 >> s) & 0xFF) * wx;
        nOut |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << s;
    }
    return nOut;
}

// Any other affine map: a pixel is covered when its centre maps inside the
// source rectangle.
void D9DrawMapped(const D9Target& target, const D9DrawItem& item, bool bBlend)
{
    const D9Affine& xf = item.xf;
    const double det = static_cast<double>(xf.a) * xf.d - static_cast<double>(xf.b) * xf.c;
    if (std::fabs(det) < 1e-12)
        return;
    const double ia = xf.d / det, ic = -xf.c / det, ib = -xf.b / det, id = xf.a / det;
    const double itx = -(xf.tx * ia + xf.ty * ic), ity = -(xf.tx * ib + xf.ty * id);

    double fMinX = 1e30, fMinY = 1e30, fMaxX = -1e30, fMaxY = -1e30;
    for (int i = 0; i < 4; i++) {
        const double sx = (i & 1) ? item.nSrcRight : item.nSrcLeft;
        const double sy = (i & 2) ? item.nSrcBottom : item.nSrcTop;
        const double px = sx * xf.a + sy * xf.c + xf.tx, py = sx * xf.b + sy * xf.d + xf.ty;
        fMinX = std::min(fMinX, px);
        fMaxX = std::max(fMaxX, px);
        fMinY = std::min(fMinY, py);
        fMaxY = std::max(fMaxY, py);
    }
    const int nX0 = static_cast<int>(std::max(0.0, std::floor(fMinX) - 1));
    const int nY0 = static_cast<int>(std::max<double>(target.nClipTop, std::floor(fMinY) - 1));
    const int nX1 = static_cast<int>(std::min<double>(target.nWidth, std::ceil(fMaxX) + 1));
    const int nY1 = static_cast<int>(
        std::min<double>(std::min(target.nHeight, target.nClipBottom), std::ceil(fMaxY) + 1));

    for (int y = nY0; y < nY1; y++) {
        std::uint32_t* pDst = target.pPixels + static_cast<std::ptrdiff_t>(y) * target.nPitch;
        const double fy = y + 0.5;
        for (int x = nX0; x < nX1; x++) {
            const double fx = x + 0.5;
            const double u = fx * ia + fy * ic + itx, v = fx * ib + fy * id + ity;
            if (!(u >= item.nSrcLeft && u < item.nSrcRight && v >= item.nSrcTop && v < item.nSrcBottom))
                continue;
            const std::uint32_t nSample = D9Sample(item, u, v);
            const std::uint32_t s = item.pCoverage != nullptr ? D9CoverageTexel(nSample, item.dwColor)
                                                              : D9Modulate(nSample, item.dwColor);
            D9Put(pDst + x, s, bBlend);
        }
    }
}

}  // namespace

void D9ItemRows(const D9DrawItem& item, int* pnTop, int* pnBottom)
{
    const D9Affine& xf = item.xf;
    if (D9IsIntegerTranslation(xf)) {
        *pnTop = item.nSrcTop + static_cast<int>(xf.ty);
        *pnBottom = item.nSrcBottom + static_cast<int>(xf.ty);
        return;
    }
    double fMin = 1e30, fMax = -1e30;
    for (int i = 0; i < 4; i++) {
        const double sx = (i & 1) ? item.nSrcRight : item.nSrcLeft;
        const double sy = (i & 2) ? item.nSrcBottom : item.nSrcTop;
        const double py = sx * xf.b + sy * xf.d + xf.ty;
        fMin = std::min(fMin, py);
        fMax = std::max(fMax, py);
    }
    // The same margin as the mapped draw's own scan; far-off rows saturate.
    *pnTop = static_cast<int>(std::clamp(std::floor(fMin) - 1, -1e9, 1e9));
    *pnBottom = static_cast<int>(std::clamp(std::ceil(fMax) + 1, -1e9, 1e9));
}

bool D9CoversOpaquely(const D9Target& target, const D9DrawItem& item, bool bBlend)
{
    if (item.pTexture == nullptr || !D9IsIntegerTranslation(item.xf))
        return false;
    if (bBlend && !(item.pTexture->Opaque() && item.dwColor >> 24 == 0xFF))
        return false;
    const int nTx = static_cast<int>(item.xf.tx), nTy = static_cast<int>(item.xf.ty);
    return item.nSrcLeft + nTx <= 0 && item.nSrcTop + nTy <= 0 && item.nSrcRight + nTx >= target.nWidth &&
           item.nSrcBottom + nTy >= target.nHeight;
}

void D9DrawOne(const D9Target& target, const D9DrawItem& item, bool bBlend)
{
    if ((item.pTexture == nullptr && item.pCoverage == nullptr) || item.nSrcLeft >= item.nSrcRight ||
        item.nSrcTop >= item.nSrcBottom)
        return;
    if (D9IsIntegerTranslation(item.xf))
        D9DrawTranslated(target, item, bBlend);
    else
        D9DrawMapped(target, item, bBlend);
}
