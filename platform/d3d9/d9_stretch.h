// Layer-internal: a frame stretched over a window's client area with
// bilinear filtering, as a GPU samples a texture drawn over the whole target.
#pragma once

#include <cstdint>
#include <vector>

// Each target pixel's centre is mapped into the source, and the four source
// pixels around it are weighted by distance; beyond the source's outer pixel
// centres the edge pixels hold. Channels are interpolated independently
// (alpha included) and come out within 1 of the exact value. A size as large
// as the source's is a copy.
class D9Stretch {
public:
    // The target's pixels: the frame's own (B, G, R, A in memory: ARGB
    // words), or as a browser's canvas holds them, red and blue exchanged
    // and opaque (R, G, B, 255), since a canvas would show the alpha.
    enum class Order { Frame, RedFirst };

    // bWide: 256-bit vectors where the processor has them, WebAssembly's
    // 128-bit ones in the browser; false: portable loops, which tests
    // compare with them.
    explicit D9Stretch(bool bWide = true);

    bool Wide() const { return m_bWide; }

    // Writes rows nTop to nBottom (exclusive) of the nDstWidth x nDstHeight
    // stretch of the source. Pitches count pixels.
    void Run(const std::uint32_t* pSrc, int nSrcWidth, int nSrcHeight, int nSrcPitch, std::uint32_t* pDst,
             int nDstWidth, int nDstHeight, int nDstPitch, int nTop, int nBottom, Order eOrder = Order::Frame);

private:
    void Prepare(int nSrcWidth, int nSrcHeight, int nDstWidth, int nDstHeight);
    // Source row y stretched across the target's width, 16 bits a channel,
    // in the target's order.
    const std::int16_t* Spread(const std::uint32_t* pSrc, int nSrcPitch, int y, int nKeep, bool bRedFirst);

    bool m_bWide;
    int m_nSrcWidth = 0, m_nSrcHeight = 0, m_nDstWidth = 0, m_nDstHeight = 0;
    // Per target column: the left source pixel of its pair (the pair never
    // runs past the row) and the pair's weights as two 16-bit halves.
    std::vector<std::int32_t> m_aX0;
    std::vector<std::uint32_t> m_aXWeights;
    // Per group of four target columns that one 8-pixel source load covers:
    // where the load starts and, for the vector loop's permutation, each
    // column's pair within it. Only the leading m_nWideGroups groups qualify.
    std::vector<std::int32_t> m_aGroupBase;
    std::vector<std::uint64_t> m_aGroupLanes;
    int m_nWideGroups = 0;
    // Per target row: the upper source row and the lower one's weight.
    std::vector<std::int32_t> m_aY0;
    std::vector<std::int16_t> m_aYWeight;
    // Two spread source rows, and which source rows they hold (-1: none).
    std::vector<std::int16_t> m_aSpread[2];
    int m_anSpreadRow[2] = {-1, -1};
};
