// The compositor: textured and coverage rectangles onto a 32-bit target.
#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "d9_raster.h"
#include "d9_testing.h"
#include "d9_texture.h"
#include "d9_wide.h"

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

bool D9IsWhole(float f)  // and small enough for int arithmetic on pixel positions
{
    return std::fabs(f) < 1e7f && static_cast<float>(static_cast<int>(f)) == f;
}

bool D9IsIntegerTranslation(const D9Affine& xf)
{
    return xf.a == 1.0f && xf.b == 0.0f && xf.c == 0.0f && xf.d == 1.0f && D9IsWhole(xf.tx) && D9IsWhole(xf.ty);
}

// Source alpha over four target pixels at once. The exact division by 255
// leaves alpha 0 and 255 exact, so no texel needs a branch.
#ifdef __SSE2__
inline __m128i D9SourceOver4(__m128i s, __m128i d)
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
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst), D9SourceOver4(s, d));
#else
    for (int i = 0; i < 4; i++)
        pDst[i] = D9Over(pSrc[i], pDst[i]);
#endif
}

// Row loops. nRoom: the target pixels from pDst to the end of its row.
struct D9Kernels {
    // n texels source-alpha over n pixels.
    void (*pOver)(std::uint32_t* pDst, const std::uint32_t* pSrc, int n, int nRoom);
    // nRows rows of n coverage values in one colour, alpha = coverage x the colour's alpha.
    void (*pCoverageRows)(std::uint32_t* pDst, int nDstPitch, const std::uint8_t* pCoverage, int nPitch, int nRows,
                          int n, int nRoom, std::uint32_t dwColor);
    // nRows rows of n texels of tex from (nSx, nSy), each row blended whole.
    void (*pOverRows)(std::uint32_t* pDst, int nDstPitch, const D9Texture& tex, int nSx, int nSy, int nRows, int n,
                      int nRoom);
    int nWholeRows;  // sources at most this wide go through pOverRows, not the texture's spans
    int nMinCopy;    // opaque runs shorter than this are blended along with their edges
};

void D9OverRow(std::uint32_t* pDst, const std::uint32_t* pSrc, int n, int)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        D9Over4(pDst + i, pSrc + i);
    for (; i < n; i++)
        pDst[i] = D9Over(pSrc[i], pDst[i]);
}

// Opaque texels onto n pixels. The C library's copy: its string moves fill a
// band of background sooner than a loop of 256-bit moves, sprites over it
// included.
void D9Copy(std::uint32_t* pDst, const std::uint32_t* pSrc, std::size_t n)
{
    std::memcpy(pDst, pSrc, n * 4);
}

void D9CoverageRows(std::uint32_t* pDst, int nDstPitch, const std::uint8_t* pCoverage, int nPitch, int nRows, int n,
                    int, std::uint32_t dwColor)
{
    for (int y = 0; y < nRows; y++, pDst += nDstPitch, pCoverage += nPitch) {
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            std::uint32_t nFour;
            std::memcpy(&nFour, pCoverage + i, 4);
            if (nFour == 0)
                continue;  // the space between strokes
            const std::uint32_t aTexels[4] = {
                D9CoverageTexel(pCoverage[i], dwColor), D9CoverageTexel(pCoverage[i + 1], dwColor),
                D9CoverageTexel(pCoverage[i + 2], dwColor), D9CoverageTexel(pCoverage[i + 3], dwColor)};
            D9Over4(pDst + i, aTexels);
        }
        for (; i < n; i++)
            if (pCoverage[i] != 0)
                pDst[i] = D9Over(D9CoverageTexel(pCoverage[i], dwColor), pDst[i]);
    }
}

constexpr D9Kernels D9_NARROW = {D9OverRow, D9CoverageRows, nullptr, 0, 0};

#ifdef D9_WIDE_VECTORS

// The same loops eight pixels at a time. Short rows and ragged ends go
// through masks rather than a branch per pixel, and each row of a sprite's
// cell takes the same path as the last, so a frame of small sprites costs
// few mispredicted branches.
alignas(32) constexpr std::int32_t D9_LANE_MASKS[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

D9_AVX2 inline __m256i D9Mask8(int n)  // the first n of 8 lanes, n in 0..8
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(D9_LANE_MASKS + 8 - n));
}

// One half of D9SourceOver8: texels and targets widened to 16 bits a channel.
D9_AVX2 inline __m256i D9SourceOverHalf8(__m256i s16, __m256i d16)
{
    const __m256i alpha = _mm256_set_epi8(15, 14, 15, 14, 15, 14, 15, 14, 7, 6, 7, 6, 7, 6, 7, 6, 15, 14, 15, 14, 15, 14,
                                          15, 14, 7, 6, 7, 6, 7, 6, 7, 6);
    const __m256i a = _mm256_shuffle_epi8(s16, alpha);  // each texel's alpha in its four lanes
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(s16, a),
                                 _mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
    t = _mm256_add_epi16(t, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// D9SourceOver4 on eight pixels.
D9_AVX2 inline __m256i D9SourceOver8(__m256i s, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(D9SourceOverHalf8(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)),
                               D9SourceOverHalf8(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)));
}

// Eight texels s over the eight pixels at pDst, of which only the first
// nLanes are to change: s has alpha 0 past them. With room in the row for all
// eight, they are read and written whole, the others written back as they
// were; a masked read of pixels just written waits for the write to reach
// the cache, and neighbouring glyphs and cells write next to each other.
D9_AVX2 inline void D9OverLanes(std::uint32_t* pDst, __m256i s, int nLanes, int nRoom)
{
    if (nRoom >= 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDst));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst), D9SourceOver8(s, d));
        return;
    }
    const __m256i mask = D9Mask8(nLanes);
    const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(pDst), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(pDst), mask, D9SourceOver8(s, d));
}

D9_AVX2 void D9OverRowWide(std::uint32_t* pDst, const std::uint32_t* pSrc, int n, int nRoom)
{
    for (int i = 0; i < n; i += 8) {
        const int nLanes = std::min(8, n - i);
        const __m256i s = nLanes == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pSrc + i))
                                      : _mm256_maskload_epi32(reinterpret_cast<const int*>(pSrc + i), D9Mask8(nLanes));
        D9OverLanes(pDst + i, s, nLanes, nRoom - i);
    }
}

D9_AVX2 void D9CoverageRowsWide(std::uint32_t* pDst, int nDstPitch, const std::uint8_t* pCoverage, int nPitch,
                                int nRows, int n, int nRoom, std::uint32_t dwColor)
{
    const __m256i rgb = _mm256_set1_epi32(static_cast<int>(dwColor & 0x00FFFFFFu));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(dwColor >> 24)), c128 = _mm256_set1_epi32(128);
    const bool bOpaqueColour = dwColor >> 24 == 0xFF;
    for (int y = 0; y < nRows; y++, pDst += nDstPitch, pCoverage += nPitch) {
        for (int i = 0; i < n; i += 8) {
            const int nLanes = std::min(8, n - i);
            // Eight bytes whatever is left of the row, which the glyph's
            // D9_COVERAGE_SLACK allows; lanes past the row become coverage 0.
            __m256i t = _mm256_and_si256(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pCoverage + i))), D9Mask8(nLanes));
            if (!bOpaqueColour) {  // rounded as D9Mul255
                t = _mm256_add_epi32(_mm256_mullo_epi32(t, alpha), c128);
                t = _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
            }
            D9OverLanes(pDst + i, _mm256_or_si256(_mm256_slli_epi32(t, 24), rgb), nLanes, nRoom - i);
        }
    }
}

// Sixteen v / 255 rounded to nearest at once, for x = v + 128 with v at most
// 255 x 255: the high half of x x 257, that is (x + x / 256) / 256 cut to an
// integer, which is D9Over's (x + (x >> 8)) >> 8, since dropping the fraction
// of x / 256 first changes no integer part. Measured on a processor with four
// vector pipes, this one multiply in place of two shifts and an add took a
// fifth off the blend below, a frame's busiest loop (with D9Held). A
// processor that slows dense 256-bit multiplies for seconds at a time, as one
// measured earlier did, would rather have the shifts.
D9_AVX2 inline __m256i D9Div255(__m256i x)
{
    return _mm256_mulhi_epu16(x, _mm256_set1_epi16(257));
}

// v, kept in its register: the compiler would otherwise fold a load of it
// into each of its uses, and loads are what the blend below runs short of
// (with them read twice, it was no faster than with the shifts).
D9_AVX2 inline __m256i D9Held(__m256i v)
{
    asm("" : "+x"(v));
    return v;
}

// Eight target pixels d blended with the terms of eight texels
// (D9Texture::Terms). Channels stay in their 32-bit pixels, two to a word
// pair, so no lane crosses another and nothing is shuffled.
D9_AVX2 inline __m256i D9BlendTerms8(__m256i d, const D9Texture::BlendTerms& terms, std::size_t i)
{
    auto load = [i](const std::uint32_t* p) D9_AVX2 { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)); };
    d = D9Held(d);
    const __m256i inverse = D9Held(load(terms.pInverse));
    const __m256i blueRed = _mm256_add_epi16(
        load(terms.pBlueRed), _mm256_mullo_epi16(_mm256_and_si256(d, _mm256_set1_epi32(0x00FF00FF)), inverse));
    const __m256i greenAlpha =
        _mm256_add_epi16(load(terms.pGreenAlpha), _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inverse));
    return _mm256_or_si256(D9Div255(blueRed), _mm256_slli_epi16(D9Div255(greenAlpha), 8));
}

// Rows of fewer than eight, through the lane mask. END_WHOLE: the row has
// room for all eight lanes.
template <bool END_WHOLE>
D9_AVX2 void D9OverRowsShort(std::uint32_t* pDst, int nDstPitch, D9Texture::BlendTerms terms, std::size_t nPitch,
                             int nRows, int n)
{
    const __m256i mask = D9Mask8(n);
    // Pointers kept in locals: the vector stores may alias anything, which
    // would have the texture's members read again for every row.
    for (int y = 0; y < nRows; y++, pDst += nDstPitch, terms.pBlueRed += nPitch, terms.pGreenAlpha += nPitch,
             terms.pInverse += nPitch) {
        // The terms past the row's end are other texels': those lanes keep the target's pixels.
        const __m256i d = END_WHOLE ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDst))
                                    : _mm256_maskload_epi32(reinterpret_cast<const int*>(pDst), mask);
        const __m256i blended = _mm256_blendv_epi8(d, D9BlendTerms8(d, terms, 0), mask);
        if (END_WHOLE)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst), blended);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int*>(pDst), mask, blended);
    }
}

// Rows of at least eight: groups of eight, the last of them ending at the
// row's end and overlapping the one before. Both are blended from the pixels
// as they were, so where they overlap they write the same values twice, and
// nothing past the row is touched. (Pointers in locals, as above.)
D9_AVX2 void D9OverRowsEightOrMore(std::uint32_t* pDst, int nDstPitch, D9Texture::BlendTerms terms, std::size_t nPitch,
                                   int nRows, int n)
{
    const int nPair = (n & 7) ? (n & ~7) - 8 : n;  // where the overlapping pair starts, if there is one
    for (int y = 0; y < nRows; y++, pDst += nDstPitch, terms.pBlueRed += nPitch, terms.pGreenAlpha += nPitch,
             terms.pInverse += nPitch) {
        for (int i = 0; i < nPair; i += 8) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDst + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + i), D9BlendTerms8(d, terms, static_cast<std::size_t>(i)));
        }
        if (nPair == n)
            continue;
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDst + nPair));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDst + n - 8));
        const __m256i b0 = D9BlendTerms8(d0, terms, static_cast<std::size_t>(nPair));
        const __m256i b1 = D9BlendTerms8(d1, terms, static_cast<std::size_t>(n - 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + nPair), b0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + n - 8), b1);
    }
}

D9_AVX2 void D9OverRowsWide(std::uint32_t* pDst, int nDstPitch, const D9Texture& tex, int nSx, int nSy, int nRows,
                            int n, int nRoom)
{
    const std::size_t nPitch = static_cast<std::size_t>(tex.Width());
    const std::size_t nFirst = static_cast<std::size_t>(nSy) * nPitch + static_cast<std::size_t>(nSx);
    if (!tex.HasBlendTerms()) {
        for (int y = 0; y < nRows; y++, pDst += nDstPitch)
            D9OverRowWide(pDst, tex.Texels() + nFirst + y * nPitch, n, nRoom);
        return;
    }
    if (n >= 8)
        D9OverRowsEightOrMore(pDst, nDstPitch, tex.Terms(nFirst), nPitch, nRows, n);
    else if (nRoom >= 8)
        D9OverRowsShort<true>(pDst, nDstPitch, tex.Terms(nFirst), nPitch, nRows, n);
    else
        D9OverRowsShort<false>(pDst, nDstPitch, tex.Terms(nFirst), nPitch, nRows, n);
}

// A sprite sheet's cell is blended whole, row after row alike; wider sources
// follow the texture's spans, copying their long opaque runs.
constexpr D9Kernels D9_WIDE = {D9OverRowWide, D9CoverageRowsWide, D9OverRowsWide, 64, 32};
const D9Kernels* g_pKernels = __builtin_cpu_supports("avx2") ? &D9_WIDE : &D9_NARROW;
#else
const D9Kernels* g_pKernels = &D9_NARROW;
#endif

std::uint32_t* D9Row(const D9Target& target, int y)
{
    return target.pPixels + static_cast<std::ptrdiff_t>(y) * target.nPitch;
}

// Row by row: textures too wide for pOverRows, copies and modulated colours.
// Out of line, as is the mapped draw, so that a sprite cell's or a glyph's
// draw, a few hundred a frame, saves and spills nothing for them.
[[gnu::noinline]] void D9DrawTranslatedRows(const D9Target& target, const D9DrawItem& item, bool bBlend, bool bCopy,
                                            int nX0, int nY0, int nY1, int nSx0, int nSx1)
{
    const int nTy = static_cast<int>(item.xf.ty), nRoom = target.nWidth - nX0;
    const std::uint32_t dwColor = item.dwColor;
    const D9Kernels& kernels = *g_pKernels;
    const D9Texture& tex = *item.pTexture;
    for (int y = nY0; y < nY1; y++) {
        const int nSy = y - nTy;
        // Both from source x nSx0 on.
        std::uint32_t* pDst = D9Row(target, y) + nX0;
        const std::uint32_t* pSrc = tex.Texels() + static_cast<std::ptrdiff_t>(nSy) * tex.Width() + nSx0;
        if (bCopy) {
            D9Copy(pDst, pSrc, static_cast<std::size_t>(nSx1 - nSx0));
        } else if (dwColor == 0xFFFFFFFFu) {
            // Clear texels skipped, long opaque runs copied, only the rest blended.
            const D9Span* pSpan = std::upper_bound(tex.SpansBegin(nSy), tex.SpansEnd(nSy), nSx0,
                                                   [](int x, const D9Span& span) { return x < span.n1; });
            for (const D9Span* pEnd = tex.SpansEnd(nSy); pSpan != pEnd && pSpan->n0 < nSx1; pSpan++) {
                const int n0 = std::max(pSpan->n0, nSx0) - nSx0, n1 = std::min(pSpan->n1, nSx1) - nSx0;
                int nSolid0 = std::clamp(pSpan->nSolid0 - nSx0, n0, n1);
                int nSolid1 = std::clamp(pSpan->nSolid1 - nSx0, nSolid0, n1);
                if (nSolid1 - nSolid0 < kernels.nMinCopy)
                    nSolid0 = nSolid1 = n1;
                kernels.pOver(pDst + n0, pSrc + n0, nSolid0 - n0, nRoom - n0);
                D9Copy(pDst + nSolid0, pSrc + nSolid0, static_cast<std::size_t>(nSolid1 - nSolid0));
                kernels.pOver(pDst + nSolid1, pSrc + nSolid1, n1 - nSolid1, nRoom - nSolid1);
            }
        } else {
            for (int x = 0; x < nSx1 - nSx0; x++)
                D9Put(pDst + x, D9Modulate(pSrc[x], dwColor), bBlend);
        }
    }
}

void D9DrawTranslated(const D9Target& target, const D9DrawItem& item, bool bBlend)
{
    const int nTx = static_cast<int>(item.xf.tx), nTy = static_cast<int>(item.xf.ty);
    const int nX0 = std::max({0, target.nClipLeft, item.nSrcLeft + nTx});
    const int nX1 = std::min({target.nWidth, target.nClipRight, item.nSrcRight + nTx});
    const int nY0 = std::max(target.nClipTop, item.nSrcTop + nTy);
    const int nY1 = std::min({target.nHeight, target.nClipBottom, item.nSrcBottom + nTy});
    if (nX0 >= nX1 || nY0 >= nY1)
        return;
    const int nSx0 = nX0 - nTx, nSx1 = nX1 - nTx, nRoom = target.nWidth - nX0;
    const std::uint32_t dwColor = item.dwColor;
    const D9Kernels& kernels = *g_pKernels;

    if (item.pCoverage != nullptr) {
        const std::uint8_t* pSrc = item.pCoverage + static_cast<std::ptrdiff_t>(nY0 - nTy) * item.nPitch + nSx0;
        if (bBlend) {
            kernels.pCoverageRows(D9Row(target, nY0) + nX0, target.nPitch, pSrc, item.nPitch, nY1 - nY0, nSx1 - nSx0,
                                  nRoom, dwColor);
            return;
        }
        for (int y = nY0; y < nY1; y++, pSrc += item.nPitch)
            for (int x = 0; x < nSx1 - nSx0; x++)
                D9Row(target, y)[nX0 + x] = D9CoverageTexel(pSrc[x], dwColor);
        return;
    }

    const D9Texture& tex = *item.pTexture;
    const bool bCopy = dwColor == 0xFFFFFFFFu && (!bBlend || tex.Opaque());
    if (bCopy && nX0 == 0 && nX1 == target.nWidth && target.nPitch == target.nWidth && nSx0 == 0 &&
        nSx1 == tex.Width()) {
        // Whole rows on both sides: one copy for the block.
        D9Copy(D9Row(target, nY0), tex.Texels() + static_cast<std::ptrdiff_t>(nY0 - nTy) * tex.Width(),
               static_cast<std::size_t>(nY1 - nY0) * static_cast<std::size_t>(target.nWidth));
        return;
    }
    if (!bCopy && dwColor == 0xFFFFFFFFu && nSx1 - nSx0 <= kernels.nWholeRows) {
        // Rows without ink above and below it would blend to what is there
        // already, so they are skipped: a round sprite's first and last, a
        // tenth of a lamp's cell.
        int nTop = nY0, nBottom = nY1;
        while (nTop < nBottom && tex.RowClear(nTop - nTy))
            nTop++;
        while (nBottom > nTop && tex.RowClear(nBottom - 1 - nTy))
            nBottom--;
        if (nTop < nBottom)
            kernels.pOverRows(D9Row(target, nTop) + nX0, target.nPitch, tex, nSx0, nTop - nTy, nBottom - nTop,
                              nSx1 - nSx0, nRoom);
        return;
    }
    D9DrawTranslatedRows(target, item, bBlend, bCopy, nX0, nY0, nY1, nSx0, nSx1);
}

// Bilinear sample at source point (u, v), texel centres at half-integers,
// clamped to the item's source rectangle.
std::uint32_t D9Sample(const D9DrawItem& item, double u, double v)
{
    u -= 0.5;
    v -= 0.5;
    const double dU0 = std::floor(u), dV0 = std::floor(v);
    const std::uint32_t wx = static_cast<std::uint32_t>(std::lround((u - dU0) * 256.0));
    const std::uint32_t wy = static_cast<std::uint32_t>(std::lround((v - dV0) * 256.0));
    const int x0 = std::clamp(static_cast<int>(dU0), item.nSrcLeft, item.nSrcRight - 1);
    const int x1 = std::clamp(static_cast<int>(dU0) + 1, item.nSrcLeft, item.nSrcRight - 1);
    const int y0 = std::clamp(static_cast<int>(dV0), item.nSrcTop, item.nSrcBottom - 1);
    const int y1 = std::clamp(static_cast<int>(dV0) + 1, item.nSrcTop, item.nSrcBottom - 1);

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

// Where the mapped draw scans, before the clip: the box the source
// rectangle's corners map into, out to whole pixels and one more each side.
struct D9Box {
    double dLeft, dTop, dRight, dBottom;
};

inline D9Box D9MappedBox(const D9DrawItem& item)
{
    const D9Affine& xf = item.xf;
    double dMinX = 1e30, dMinY = 1e30, dMaxX = -1e30, dMaxY = -1e30;
    for (int i = 0; i < 4; i++) {
        const double sx = (i & 1) ? item.nSrcRight : item.nSrcLeft;
        const double sy = (i & 2) ? item.nSrcBottom : item.nSrcTop;
        const double px = sx * xf.a + sy * xf.c + xf.tx, py = sx * xf.b + sy * xf.d + xf.ty;
        dMinX = std::min(dMinX, px);
        dMaxX = std::max(dMaxX, px);
        dMinY = std::min(dMinY, py);
        dMaxY = std::max(dMaxY, py);
    }
    return {std::floor(dMinX) - 1, std::floor(dMinY) - 1, std::ceil(dMaxX) + 1, std::ceil(dMaxY) + 1};
}

// Any other affine map: a pixel is covered when its centre maps inside the
// source rectangle.
[[gnu::noinline]] void D9DrawMapped(const D9Target& target, const D9DrawItem& item, bool bBlend)
{
    const D9Affine& xf = item.xf;
    const double det = static_cast<double>(xf.a) * xf.d - static_cast<double>(xf.b) * xf.c;
    if (std::fabs(det) < 1e-12)
        return;
    const double ia = xf.d / det, ic = -xf.c / det, ib = -xf.b / det, id = xf.a / det;
    const double itx = -(xf.tx * ia + xf.ty * ic), ity = -(xf.tx * ib + xf.ty * id);

    const D9Box box = D9MappedBox(item);
    const int nX0 = static_cast<int>(std::max<double>(std::max(0, target.nClipLeft), box.dLeft));
    const int nY0 = static_cast<int>(std::max<double>(target.nClipTop, box.dTop));
    const int nX1 = static_cast<int>(std::min<double>(std::min(target.nWidth, target.nClipRight), box.dRight));
    const int nY1 = static_cast<int>(std::min<double>(std::min(target.nHeight, target.nClipBottom), box.dBottom));

    for (int y = nY0; y < nY1; y++) {
        std::uint32_t* pDst = target.pPixels + static_cast<std::ptrdiff_t>(y) * target.nPitch;
        const double yc = y + 0.5;
        for (int x = nX0; x < nX1; x++) {
            const double xc = x + 0.5;
            const double u = xc * ia + yc * ic + itx, v = xc * ib + yc * id + ity;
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

D9Rect D9ItemBounds(const D9DrawItem& item)
{
    const D9Affine& xf = item.xf;
    if (D9IsIntegerTranslation(xf)) {
        const int nTx = static_cast<int>(xf.tx), nTy = static_cast<int>(xf.ty);
        return {item.nSrcLeft + nTx, item.nSrcTop + nTy, item.nSrcRight + nTx, item.nSrcBottom + nTy};
    }
    // The mapped draw's own scan; far-off pixels saturate.
    const D9Box box = D9MappedBox(item);
    auto edge = [](double d) { return static_cast<int>(std::clamp(d, -1e9, 1e9)); };
    return {edge(box.dLeft), edge(box.dTop), edge(box.dRight), edge(box.dBottom)};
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

bool D9UseWideVectors(bool bWide)
{
#ifdef D9_WIDE_VECTORS
    g_pKernels = bWide && __builtin_cpu_supports("avx2") ? &D9_WIDE : &D9_NARROW;
    return g_pKernels == &D9_WIDE;
#else
    (void)bWide;
    return false;
#endif
}
