// Bilinear stretch in two passes: each source row that a target row needs is
// first spread across the target's width (16 bits a channel, 7 of them below
// the point), then every target row blends the two spread rows around it.
// Enlarging, the first pass touches only the source's rows and the second,
// which writes every target pixel, streams through memory without lookups.
#include "d9_stretch.h"

#include <algorithm>
#include <cstring>

#include "d9_wide.h"

namespace {

// Weights: a column pair's in 14 bits, so that a channel x weight sum stays
// inside 32 bits; a row pair's in 15, the precision of the rounding multiply.
constexpr int X_ONE = 1 << 14;
constexpr int Y_ONE = 1 << 15;
constexpr int SPREAD_SHIFT = 7;  // spread channels are value x 128
// Targets written in one run from this size on bypass the cache, which
// they would mostly leave anyway: ordinary stores first read each line from
// memory, and the larger the target the more those reads cost.
constexpr std::size_t STREAM_BYTES = 4u << 20;

// Target pixel i of n maps to source coordinate (i + 0.5) * nSrc / n - 0.5;
// as a fraction of 2n that is (2i + 1) * nSrc - n. Sets the lower source
// index (clamped to the edges) and the weight of the next one in nOne parts.
void D9MapCentre(int i, int n, int nSrc, int nOne, int* pnLow, int* pnWeight)
{
    const std::int64_t nNum = static_cast<std::int64_t>(2 * i + 1) * nSrc - n, nDen = 2 * static_cast<std::int64_t>(n);
    if (nNum <= 0) {
        *pnLow = 0;
        *pnWeight = 0;
        return;
    }
    std::int64_t nLow = nNum / nDen;
    std::int64_t nWeight = ((nNum % nDen) * nOne + n) / nDen;  // rounded to the nearest part
    if (nWeight == nOne) {
        nLow++;
        nWeight = 0;
    }
    if (nLow >= nSrc - 1) {
        nLow = nSrc - 1;
        nWeight = 0;
    }
    *pnLow = static_cast<int>(nLow);
    *pnWeight = static_cast<int>(nWeight);
}

// Where channel c of a frame pixel goes in the target's: blue and red
// exchange places for a red-first target.
constexpr int D9Place(int c, bool bRedFirst) { return bRedFirst && c != 1 && c != 3 ? 2 - c : c; }

// The frame's pixel in the target's order.
std::uint32_t D9Ordered(std::uint32_t dw, bool bRedFirst)
{
    return bRedFirst ? 0xFF000000u | (dw & 0x0000FF00u) | (dw >> 16 & 0xFFu) | (dw & 0xFFu) << 16 : dw;
}

// The portable loops: also the vector loops' ragged ends.
void D9SpreadRange(const std::uint32_t* pRow, const std::int32_t* pX0, const std::uint32_t* pWeights, int nFrom,
                   int nTo, bool bRedFirst, std::int16_t* pOut)
{
    for (int x = nFrom; x < nTo; x++) {
        const std::uint32_t a = pRow[pX0[x]], b = pRow[pX0[x] + 1];
        const int nWa = static_cast<int>(pWeights[x] & 0xFFFF), nWb = static_cast<int>(pWeights[x] >> 16);
        for (int c = 0; c < 4; c++) {
            const int n = static_cast<int>((a >> (8 * c)) & 0xFF) * nWa + static_cast<int>((b >> (8 * c)) & 0xFF) * nWb;
            pOut[4 * x + D9Place(c, bRedFirst)] = static_cast<std::int16_t>((n + (1 << (SPREAD_SHIFT - 1))) >> SPREAD_SHIFT);
        }
    }
}

// nWeight parts of Y_ONE of the lower row; rounded as the vector loop's
// rounding multiply rounds.
void D9BlendRange(const std::int16_t* pUpper, const std::int16_t* pLower, int nWeight, int nFrom, int nTo,
                  std::uint32_t dwOpaque, std::uint32_t* pDst)
{
    for (int x = nFrom; x < nTo; x++) {
        std::uint32_t dw = 0;
        for (int c = 0; c < 4; c++) {
            const int a = pUpper[4 * x + c], d = pLower[4 * x + c] - a;
            const int v = a + ((d * nWeight + (1 << 14)) >> 15);
            dw |= static_cast<std::uint32_t>((v + (1 << (SPREAD_SHIFT - 1))) >> SPREAD_SHIFT) << (8 * c);
        }
        pDst[x] = dw | dwOpaque;
    }
}

#ifdef D9_WIDE_VECTORS

// Four target columns at a time: one load of eight source pixels, their
// pairs picked out by a permutation, channels interleaved a, b, a, b for the
// multiply-add against the pair's weights.
D9_AVX2 void D9SpreadWide(const std::uint32_t* pRow, const std::int32_t* pBase, const std::uint64_t* pLanes,
                          const std::uint32_t* pWeights, int nGroups, bool bRedFirst, std::int16_t* pOut)
{
    const __m256i interleave =
        bRedFirst ? _mm256_setr_epi8(2, 6, 1, 5, 0, 4, 3, 7, 10, 14, 9, 13, 8, 12, 11, 15, 2, 6, 1, 5, 0, 4, 3, 7, 10,
                                     14, 9, 13, 8, 12, 11, 15)
                  : _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7, 8,
                                     12, 9, 13, 10, 14, 11, 15);
    const __m256i evenWeights = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    const __m256i oddWeights = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    const __m256i round = _mm256_set1_epi32(1 << (SPREAD_SHIFT - 1));
    const __m256i zero = _mm256_setzero_si256();
    for (int g = 0; g < nGroups; g++) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pRow + pBase[g]));
        const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pLanes + g)));
        const __m256i pairs = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(src, lanes), interleave);
        const __m256i weights =
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pWeights + 4 * g)));
        // Columns 0 and 2 in the low halves of the lanes, 1 and 3 in the high.
        __m256i even = _mm256_madd_epi16(_mm256_unpacklo_epi8(pairs, zero),
                                         _mm256_permutevar8x32_epi32(weights, evenWeights));
        __m256i odd = _mm256_madd_epi16(_mm256_unpackhi_epi8(pairs, zero),
                                        _mm256_permutevar8x32_epi32(weights, oddWeights));
        even = _mm256_srai_epi32(_mm256_add_epi32(even, round), SPREAD_SHIFT);
        odd = _mm256_srai_epi32(_mm256_add_epi32(odd, round), SPREAD_SHIFT);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pOut + 16 * g), _mm256_packs_epi32(even, odd));
    }
}

// Four target pixels' channels of a row pair blended: the rounding multiply
// takes the lower row's share of the difference.
D9_AVX2 inline __m256i D9LerpRows4(const std::int16_t* pUpper, const std::int16_t* pLower, __m256i weight,
                                   bool bBlend)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pUpper));
    __m256i v = a;
    if (bBlend) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pLower));
        v = _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), weight));
    }
    return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(1 << (SPREAD_SHIFT - 1))), SPREAD_SHIFT);
}

// Eight target pixels at a time. bStream: pDst is 32-byte aligned and the
// target too large to stay in cache, so stores go past it, sparing the reads
// of the lines they would fill.
// bOpaque: every alpha byte set, for a canvas's pixels.
template <bool bOpaque>
D9_AVX2 void D9BlendWide(const std::int16_t* pUpper, const std::int16_t* pLower, int nWeight, int nBlocks,
                         std::uint32_t* pDst, bool bStream)
{
    const __m256i weight = _mm256_set1_epi16(static_cast<std::int16_t>(nWeight));
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const bool bBlend = nWeight != 0;
    for (int k = 0; k < nBlocks; k++) {
        const __m256i lo = D9LerpRows4(pUpper + 32 * k, pLower + 32 * k, weight, bBlend);
        const __m256i hi = D9LerpRows4(pUpper + 32 * k + 16, pLower + 32 * k + 16, weight, bBlend);
        // The pack interleaves the halves' lanes; the permutation restores pixel order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
        if (bOpaque)
            packed = _mm256_or_si256(packed, opaque);
        if (bStream)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(pDst + 8 * k), packed);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + 8 * k), packed);
    }
}

#endif

#ifdef D9_WASM_VECTORS

// Two target columns at a time: each column's pair is one 64-bit load, its
// channels interleaved a, b (in the target's order) for the dot product with
// the pair's weights.
template <bool bRedFirst>
void D9SpreadSimd(const std::uint32_t* pRow, const std::int32_t* pX0, const std::uint32_t* pWeights, int nPairs,
                  std::int16_t* pOut)
{
    const v128_t round = wasm_i32x4_splat(1 << (SPREAD_SHIFT - 1));
    for (int k = 0; k < nPairs; k++) {
        const int x = 2 * k;
        const v128_t src = wasm_v128_load64_lane(pRow + pX0[x + 1], wasm_v128_load64_zero(pRow + pX0[x]), 1);
        const v128_t pairs = bRedFirst
                                 ? wasm_i8x16_shuffle(src, src, 2, 6, 1, 5, 0, 4, 3, 7, 10, 14, 9, 13, 8, 12, 11, 15)
                                 : wasm_i8x16_shuffle(src, src, 0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
        const v128_t left = wasm_i32x4_dot_i16x8(wasm_u16x8_extend_low_u8x16(pairs), wasm_i32x4_splat(pWeights[x]));
        const v128_t right =
            wasm_i32x4_dot_i16x8(wasm_u16x8_extend_high_u8x16(pairs), wasm_i32x4_splat(pWeights[x + 1]));
        wasm_v128_store(pOut + 4 * x, wasm_i16x8_narrow_i32x4(wasm_i32x4_shr(wasm_i32x4_add(left, round), SPREAD_SHIFT),
                                                               wasm_i32x4_shr(wasm_i32x4_add(right, round), SPREAD_SHIFT)));
    }
}

// Four target pixels at a time, rounded as the 256-bit loop rounds.
void D9BlendSimd(const std::int16_t* pUpper, const std::int16_t* pLower, int nWeight, int nBlocks,
                 std::uint32_t dwOpaque, std::uint32_t* pDst)
{
    const v128_t weight = wasm_i16x8_splat(static_cast<std::int16_t>(nWeight));
    const v128_t opaque = wasm_i32x4_splat(static_cast<int>(dwOpaque));
    const v128_t round = wasm_i16x8_splat(1 << (SPREAD_SHIFT - 1));
    auto lerp = [&](const std::int16_t* pA, const std::int16_t* pB) {
        const v128_t a = wasm_v128_load(pA);
        const v128_t v =
            nWeight != 0 ? wasm_i16x8_add(a, wasm_i16x8_q15mulr_sat(wasm_i16x8_sub(wasm_v128_load(pB), a), weight)) : a;
        return wasm_u16x8_shr(wasm_i16x8_add(v, round), SPREAD_SHIFT);
    };
    for (int k = 0; k < nBlocks; k++)
        wasm_v128_store(pDst + 4 * k, wasm_v128_or(wasm_u8x16_narrow_i16x8(lerp(pUpper + 16 * k, pLower + 16 * k),
                                                                           lerp(pUpper + 16 * k + 8, pLower + 16 * k + 8)),
                                                   opaque));
}

#endif

}  // namespace

D9Stretch::D9Stretch(bool bWide) : m_bWide(false)
{
#ifdef D9_WIDE_VECTORS
    m_bWide = bWide && __builtin_cpu_supports("avx2");
#elif defined(D9_WASM_VECTORS)
    m_bWide = bWide;
#else
    (void)bWide;
#endif
}

void D9Stretch::Prepare(int nSrcWidth, int nSrcHeight, int nDstWidth, int nDstHeight)
{
    if (nSrcWidth == m_nSrcWidth && nSrcHeight == m_nSrcHeight && nDstWidth == m_nDstWidth &&
        nDstHeight == m_nDstHeight)
        return;
    m_nSrcWidth = nSrcWidth;
    m_nSrcHeight = nSrcHeight;
    m_nDstWidth = nDstWidth;
    m_nDstHeight = nDstHeight;

    const auto nCols = static_cast<std::size_t>(nDstWidth);
    m_aX0.resize(nCols);
    m_aXWeights.resize(nCols);
    for (int x = 0; x < nDstWidth; x++) {
        int nLow = 0, nWeight = 0;
        D9MapCentre(x, nDstWidth, nSrcWidth, X_ONE, &nLow, &nWeight);
        // Pairs stay inside the row: the last pixel is the next-to-last's
        // pair at full weight. A row of one pixel pairs it with itself.
        if (nLow == nSrcWidth - 1 && nSrcWidth > 1) {
            nLow--;
            nWeight = X_ONE;
        }
        m_aX0[static_cast<std::size_t>(x)] = nLow;
        m_aXWeights[static_cast<std::size_t>(x)] =
            static_cast<std::uint32_t>(X_ONE - nWeight) | static_cast<std::uint32_t>(nWeight) << 16;
    }

    const int nGroups = nDstWidth / 4;
    m_aGroupBase.resize(static_cast<std::size_t>(nGroups));
    m_aGroupLanes.resize(static_cast<std::size_t>(nGroups));
    m_nWideGroups = 0;
    for (int g = 0; g < nGroups && nSrcWidth > 1; g++) {
        const std::int32_t* pX0 = m_aX0.data() + 4 * g;
        // One load of eight source pixels must hold all four pairs.
        if (pX0[0] + 8 > nSrcWidth || pX0[3] + 1 - pX0[0] > 7)
            break;
        std::uint64_t nLanes = 0;
        for (int k = 0; k < 4; k++) {
            const auto nOffset = static_cast<std::uint64_t>(pX0[k] - pX0[0]);
            nLanes |= nOffset << (16 * k) | (nOffset + 1) << (16 * k + 8);
        }
        m_aGroupBase[static_cast<std::size_t>(g)] = pX0[0];
        m_aGroupLanes[static_cast<std::size_t>(g)] = nLanes;
        m_nWideGroups = g + 1;
    }

    m_aY0.resize(static_cast<std::size_t>(nDstHeight));
    m_aYWeight.resize(static_cast<std::size_t>(nDstHeight));
    for (int y = 0; y < nDstHeight; y++) {
        int nLow = 0, nWeight = 0;
        D9MapCentre(y, nDstHeight, nSrcHeight, Y_ONE, &nLow, &nWeight);
        m_aY0[static_cast<std::size_t>(y)] = nLow;
        m_aYWeight[static_cast<std::size_t>(y)] = static_cast<std::int16_t>(nWeight);
    }
    for (std::vector<std::int16_t>& aSpread : m_aSpread)
        aSpread.assign(4 * nCols, 0);
}

const std::int16_t* D9Stretch::Spread(const std::uint32_t* pSrc, int nSrcPitch, int y, int nKeep, bool bRedFirst)
{
    for (int i = 0; i < 2; i++)
        if (m_anSpreadRow[i] == y)
            return m_aSpread[i].data();
    const int i = m_anSpreadRow[0] == nKeep ? 1 : 0;
    m_anSpreadRow[i] = y;
    std::int16_t* pOut = m_aSpread[i].data();
    const std::uint32_t* pRow = pSrc + static_cast<std::ptrdiff_t>(y) * nSrcPitch;
    int nFrom = 0;
#ifdef D9_WIDE_VECTORS
    if (m_bWide) {
        D9SpreadWide(pRow, m_aGroupBase.data(), m_aGroupLanes.data(), m_aXWeights.data(), m_nWideGroups, bRedFirst,
                     pOut);
        nFrom = 4 * m_nWideGroups;
    }
#endif
#ifdef D9_WASM_VECTORS
    if (m_bWide && m_nSrcWidth > 1) {
        (bRedFirst ? D9SpreadSimd<true> : D9SpreadSimd<false>)(pRow, m_aX0.data(), m_aXWeights.data(),
                                                               m_nDstWidth / 2, pOut);
        nFrom = m_nDstWidth & ~1;
    }
#endif
    if (m_nSrcWidth == 1) {
        // No pairs: every column is the one pixel.
        for (int x = 0; x < m_nDstWidth; x++)
            for (int c = 0; c < 4; c++)
                pOut[4 * x + D9Place(c, bRedFirst)] =
                    static_cast<std::int16_t>(((pRow[0] >> (8 * c)) & 0xFF) << SPREAD_SHIFT);
        return pOut;
    }
    D9SpreadRange(pRow, m_aX0.data(), m_aXWeights.data(), nFrom, m_nDstWidth, bRedFirst, pOut);
    return pOut;
}

void D9Stretch::Run(const std::uint32_t* pSrc, int nSrcWidth, int nSrcHeight, int nSrcPitch, std::uint32_t* pDst,
                    int nDstWidth, int nDstHeight, int nDstPitch, int nTop, int nBottom, Order eOrder)
{
    const bool bRedFirst = eOrder == Order::RedFirst;
    nTop = std::max(nTop, 0);
    nBottom = std::min(nBottom, nDstHeight);
    if (nSrcWidth <= 0 || nSrcHeight <= 0 || nDstWidth <= 0 || nTop >= nBottom)
        return;
    if (nSrcWidth == nDstWidth && nSrcHeight == nDstHeight) {
        for (int y = nTop; y < nBottom; y++) {
            std::uint32_t* pOut = pDst + static_cast<std::ptrdiff_t>(y) * nDstPitch;
            const std::uint32_t* pIn = pSrc + static_cast<std::ptrdiff_t>(y) * nSrcPitch;
            if (bRedFirst)
                std::transform(pIn, pIn + nDstWidth, pOut, [](std::uint32_t dw) { return D9Ordered(dw, true); });
            else
                std::memcpy(pOut, pIn, static_cast<std::size_t>(nDstWidth) * 4);
        }
        return;
    }
    Prepare(nSrcWidth, nSrcHeight, nDstWidth, nDstHeight);
    m_anSpreadRow[0] = m_anSpreadRow[1] = -1;  // the source may have changed since
    const std::uint32_t dwOpaque = bRedFirst ? 0xFF000000u : 0u;
    [[maybe_unused]] const bool bStream = static_cast<std::size_t>(nBottom - nTop) * static_cast<std::size_t>(nDstWidth) * 4 >= STREAM_BYTES;
    for (int y = nTop; y < nBottom; y++) {
        const int y0 = m_aY0[static_cast<std::size_t>(y)], nWeight = m_aYWeight[static_cast<std::size_t>(y)];
        const std::int16_t* pUpper = Spread(pSrc, nSrcPitch, y0, y0 + 1, bRedFirst);
        const std::int16_t* pLower = nWeight != 0 ? Spread(pSrc, nSrcPitch, y0 + 1, y0, bRedFirst) : pUpper;
        std::uint32_t* pOut = pDst + static_cast<std::ptrdiff_t>(y) * nDstPitch;
        int nFrom = 0;
#ifdef D9_WIDE_VECTORS
        if (m_bWide) {
            // Streamed stores start at the row's first 32-byte boundary.
            const int nHead = bStream ? std::min(nDstWidth, static_cast<int>((0 - reinterpret_cast<std::uintptr_t>(pOut)) & 31) / 4) : 0;
            D9BlendRange(pUpper, pLower, nWeight, 0, nHead, dwOpaque, pOut);
            const int nBlocks = (nDstWidth - nHead) / 8;
            if (bRedFirst)
                D9BlendWide<true>(pUpper + 4 * nHead, pLower + 4 * nHead, nWeight, nBlocks, pOut + nHead, bStream);
            else
                D9BlendWide<false>(pUpper + 4 * nHead, pLower + 4 * nHead, nWeight, nBlocks, pOut + nHead, bStream);
            nFrom = nHead + 8 * nBlocks;
        }
#endif
#ifdef D9_WASM_VECTORS
        if (m_bWide) {
            const int nBlocks = nDstWidth / 4;
            D9BlendSimd(pUpper, pLower, nWeight, nBlocks, dwOpaque, pOut);
            nFrom = 4 * nBlocks;
        }
#endif
        D9BlendRange(pUpper, pLower, nWeight, nFrom, nDstWidth, dwOpaque, pOut);
    }
#ifdef D9_WIDE_VECTORS
    if (m_bWide && bStream)
        _mm_sfence();  // the streamed stores reach memory before the target is shown
#endif
}
