// Colour key, and fitting a picture to a texture's size as its rows stream in.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "dx_image.h"

namespace {

using Sum = DXFitter::Sum;

// Channel order in a sum: premultiplied red, green, blue; alpha (0 to 255);
// straight red, green, blue; padding.
constexpr int DX_ALPHA = 3, DX_STRAIGHT = 4;

typedef float DXFloat4 __attribute__((vector_size(16)));

// Two four-wide multiply-adds; left to itself the compiler vectorises across
// taps instead, with a shuffle per texel.
void DXAdd(Sum* pSum, const Sum& src, float w)
{
    DXFloat4 lo, hi, srcLo, srcHi;
    std::memcpy(&lo, pSum->af, 16);
    std::memcpy(&hi, pSum->af + 4, 16);
    std::memcpy(&srcLo, src.af, 16);
    std::memcpy(&srcHi, src.af + 4, 16);
    lo += w * srcLo;
    hi += w * srcHi;
    std::memcpy(pSum->af, &lo, 16);
    std::memcpy(pSum->af + 4, &hi, 16);
}

std::uint32_t DXToByte(float f)
{
    return static_cast<std::uint32_t>(std::clamp(std::lround(f), 0L, 255L));
}

}  // namespace

void DXApplyColorKey(std::uint32_t* pTexels, std::size_t nCount, std::uint32_t dwColorKey)
{
    if (pTexels == nullptr || dwColorKey == 0)
        return;
    std::replace(pTexels, pTexels + nCount, dwColorKey, std::uint32_t{0});
}

// Tent filter from nSrc samples to nDst: its half-width is one source texel
// when magnifying (bilinear) and the scale ratio when minifying, so every
// source texel contributes. Taps beyond the edge are dropped and the rest
// renormalised, which keeps constant images constant up to the border.
void DXFitter::MakeAxis(std::uint32_t nSrc, std::uint32_t nDst, Axis* pAxis)
{
    pAxis->aTaps.resize(nDst);
    pAxis->aWeights.clear();
    const double dScale = static_cast<double>(nSrc) / nDst;
    const double dRadius = std::max(1.0, dScale);
    for (std::uint32_t i = 0; i < nDst; ++i) {
        const double dCentre = (i + 0.5) * dScale - 0.5;
        const auto nLo = static_cast<std::int64_t>(std::max(0.0, std::floor(dCentre - dRadius) + 1));
        const auto nHi = static_cast<std::int64_t>(std::min<double>(nSrc - 1.0, std::ceil(dCentre + dRadius) - 1));
        Taps& taps = pAxis->aTaps[i];
        taps.nFirst = static_cast<std::uint32_t>(std::min<std::int64_t>(nLo, nSrc - 1));
        taps.nWeights = pAxis->aWeights.size();
        double dSum = 0;
        for (std::int64_t t = nLo; t <= nHi; ++t) {
            const double w = std::max(0.0, 1.0 - std::fabs(static_cast<double>(t) - dCentre) / dRadius);
            pAxis->aWeights.push_back(static_cast<float>(w));
            dSum += w;
        }
        if (dSum <= 0) {  // cannot happen for a radius of at least one; be safe anyway
            pAxis->aWeights.resize(taps.nWeights);
            pAxis->aWeights.push_back(1.0f);
            dSum = 1;
        }
        taps.nCount = static_cast<std::uint32_t>(pAxis->aWeights.size() - taps.nWeights);
        for (std::size_t k = taps.nWeights; k < pAxis->aWeights.size(); ++k)
            pAxis->aWeights[k] = static_cast<float>(pAxis->aWeights[k] / dSum);
    }
}

DXImageResult DXFitter::Init(std::uint32_t nSrcWidth, std::uint32_t nSrcHeight, std::uint32_t nDstWidth,
                             std::uint32_t nDstHeight, void* pDst, std::size_t nPitch)
{
    *this = DXFitter{};
    if (pDst == nullptr || nSrcWidth == 0 || nSrcHeight == 0 || nDstWidth == 0 || nDstHeight == 0 ||
        nPitch < std::size_t{nDstWidth} * 4)
        return DXImageResult::InvalidData;
    m_nSrcWidth = nSrcWidth;
    m_nSrcHeight = nSrcHeight;
    m_nDstWidth = nDstWidth;
    m_nDstHeight = nDstHeight;
    m_pDst = static_cast<std::uint8_t*>(pDst);
    m_nPitch = nPitch;
    m_bCopy = nSrcWidth == nDstWidth && nSrcHeight == nDstHeight;
    if (m_bCopy)
        return DXImageResult::Ok;

    try {
        MakeAxis(nSrcWidth, nDstWidth, &m_x);
        MakeAxis(nSrcHeight, nDstHeight, &m_y);

        // Gathering holds as many filtered source rows as an output row has
        // taps; scattering as many output rows as share one source row. The
        // taps' ends never decrease, so the output rows that include source
        // row last(y) are y and those after it that start by then.
        std::uint32_t nGather = 0, nScatter = 0;
        for (std::uint32_t y = 0, yEnd = 0; y < nDstHeight; ++y) {
            const Taps& taps = m_y.aTaps[y];
            nGather = std::max(nGather, taps.nCount);
            const std::uint32_t nLast = taps.nFirst + taps.nCount - 1;
            yEnd = std::max(yEnd, y);
            while (yEnd < nDstHeight && m_y.aTaps[yEnd].nFirst <= nLast)
                ++yEnd;
            nScatter = std::max(nScatter, yEnd - y);
        }
        m_bScatter = nScatter < nGather;
        m_nSlots = m_bScatter ? nScatter : nGather;

        m_aTexels.resize(nSrcWidth);
        m_aRow.resize(nDstWidth);
        m_aSlots.assign(std::size_t{m_nSlots} * nDstWidth, Sum{});
    } catch (const std::bad_alloc&) {
        *this = DXFitter{};
        return DXImageResult::OutOfMemory;
    }
    return DXImageResult::Ok;
}

void DXFitter::FilterRow(const std::uint32_t* pRow, Sum* pOut)
{
    for (std::uint32_t x = 0; x < m_nSrcWidth; ++x) {
        const std::uint32_t dw = pRow[x];
        const auto fAlpha = static_cast<float>(dw >> 24);
        const DXFloat4 straight = {static_cast<float>(dw >> 16 & 0xFF), static_cast<float>(dw >> 8 & 0xFF),
                                   static_cast<float>(dw & 0xFF), 0.0f};
        DXFloat4 premul = straight * (fAlpha / 255.0f);
        premul[DX_ALPHA] = fAlpha;
        std::memcpy(m_aTexels[x].af, &premul, 16);
        std::memcpy(m_aTexels[x].af + DX_STRAIGHT, &straight, 16);
    }
    for (std::uint32_t x = 0; x < m_nDstWidth; ++x) {
        const Taps& taps = m_x.aTaps[x];
        const float* pWeight = &m_x.aWeights[taps.nWeights];
        const Sum* pTexel = &m_aTexels[taps.nFirst];
        Sum sum{};
        for (std::uint32_t k = 0; k < taps.nCount; ++k)
            DXAdd(&sum, pTexel[k], pWeight[k]);
        pOut[x] = sum;
    }
}

// Writes output row y from its sums, back in straight colour.
void DXFitter::Emit(std::uint32_t y, const Sum* pSums)
{
    auto* pLine = reinterpret_cast<std::uint32_t*>(m_pDst + y * m_nPitch);
    for (std::uint32_t x = 0; x < m_nDstWidth; ++x) {
        const Sum& sum = pSums[x];
        const std::uint32_t nA = DXToByte(sum.af[DX_ALPHA]);
        const float fCover = sum.af[DX_ALPHA] / 255.0f;
        std::uint32_t dw = nA << 24;
        for (int c = 0; c < 3; ++c) {
            const float f = fCover > 1e-6f ? sum.af[c] / fCover : sum.af[DX_STRAIGHT + c];
            dw |= DXToByte(f) << (16 - 8 * c);
        }
        std::memcpy(pLine + x, &dw, 4);
    }
}

void DXFitter::AddRow(const std::uint32_t* pRow)
{
    if (m_pDst == nullptr || m_nNextSrc >= m_nSrcHeight)
        return;
    const std::uint32_t s = m_nNextSrc++;
    if (m_bCopy) {
        std::memcpy(m_pDst + s * m_nPitch, pRow, std::size_t{m_nDstWidth} * 4);
        return;
    }
    // Both ways add each output row's terms in source order from zero, so
    // they give the same floats.
    if (!m_bScatter) {
        FilterRow(pRow, &m_aSlots[std::size_t{s % m_nSlots} * m_nDstWidth]);
        for (; m_nNextDst < m_nDstHeight; ++m_nNextDst) {
            const Taps& taps = m_y.aTaps[m_nNextDst];
            if (taps.nFirst + taps.nCount - 1 > s)
                break;
            std::fill(m_aRow.begin(), m_aRow.end(), Sum{});
            for (std::uint32_t k = 0; k < taps.nCount; ++k) {
                const Sum* pSrc = &m_aSlots[std::size_t{(taps.nFirst + k) % m_nSlots} * m_nDstWidth];
                const float w = m_y.aWeights[taps.nWeights + k];
                for (std::uint32_t x = 0; x < m_nDstWidth; ++x)
                    DXAdd(&m_aRow[x], pSrc[x], w);
            }
            Emit(m_nNextDst, m_aRow.data());
        }
        return;
    }
    FilterRow(pRow, m_aRow.data());
    for (std::uint32_t y = m_nNextDst; y < m_nDstHeight && m_y.aTaps[y].nFirst <= s; ++y) {
        const Taps& taps = m_y.aTaps[y];
        const std::uint32_t k = s - taps.nFirst;
        if (k >= taps.nCount)
            continue;
        Sum* pAcc = &m_aSlots[std::size_t{y % m_nSlots} * m_nDstWidth];
        const float w = m_y.aWeights[taps.nWeights + k];
        for (std::uint32_t x = 0; x < m_nDstWidth; ++x)
            DXAdd(&pAcc[x], m_aRow[x], w);
        if (k + 1 == taps.nCount) {
            Emit(y, pAcc);
            std::fill(pAcc, pAcc + m_nDstWidth, Sum{});
            m_nNextDst = y + 1;
        }
    }
}
