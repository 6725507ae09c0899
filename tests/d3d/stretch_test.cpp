// The presentation stretch against a plain bilinear filter computed in double
// precision: every channel of every pixel within 1, at sizes below, above and
// at the source's, odd ones and 4K, in both loop widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "d9_stretch.h"
#include "image.h"
#include "skip.h"

namespace {

// Noise: neighbours differ by anything, so a weight or an index that is off
// shows in nearly every pixel.
Image Noise(int nWidth, int nHeight, unsigned nSeed)
{
    Image pic{nWidth, nHeight, std::vector<std::uint32_t>(static_cast<std::size_t>(nWidth) * nHeight)};
    std::mt19937 random(nSeed);
    for (std::uint32_t& dw : pic.argb)
        dw = random();
    return pic;
}

// Target pixel centres sampled at (i + 0.5) * src / dst - 0.5, clamped to the
// outer source pixel centres.
struct Tap {
    int n0, n1;
    double fWeight;  // of n1
};

std::vector<Tap> Taps(int nDst, int nSrc)
{
    std::vector<Tap> aTaps;
    for (int i = 0; i < nDst; i++) {
        const double f = std::clamp((i + 0.5) * nSrc / nDst - 0.5, 0.0, nSrc - 1.0);
        const int n0 = static_cast<int>(std::floor(f));
        aTaps.push_back({n0, std::min(n0 + 1, nSrc - 1), f - n0});
    }
    return aTaps;
}

Image Reference(const Image& src, int nWidth, int nHeight)
{
    Image dst{nWidth, nHeight, std::vector<std::uint32_t>(static_cast<std::size_t>(nWidth) * nHeight)};
    const std::vector<Tap> xs = Taps(nWidth, src.width), ys = Taps(nHeight, src.height);
    for (int y = 0; y < nHeight; y++)
        for (int x = 0; x < nWidth; x++) {
            const Tap tx = xs[static_cast<std::size_t>(x)], ty = ys[static_cast<std::size_t>(y)];
            std::uint32_t dw = 0;
            for (int c = 0; c < 32; c += 8) {
                auto ch = [&](int sx, int sy) { return static_cast<double>((src.At(sx, sy) >> c) & 0xFF); };
                const double fUpper = ch(tx.n0, ty.n0) * (1 - tx.fWeight) + ch(tx.n1, ty.n0) * tx.fWeight;
                const double fLower = ch(tx.n0, ty.n1) * (1 - tx.fWeight) + ch(tx.n1, ty.n1) * tx.fWeight;
                const double f = fUpper * (1 - ty.fWeight) + fLower * ty.fWeight;
                dw |= static_cast<std::uint32_t>(std::lround(f)) << c;
            }
            dst.argb[static_cast<std::size_t>(y) * nWidth + x] = dw;
        }
    return dst;
}

// The largest channel difference, and where the first one over 1 is.
struct Difference {
    int nMax = 0;
    int nX = -1, nY = -1;
};

Difference Compare(const Image& expected, const std::uint32_t* pActual, int nPitch)
{
    Difference diff;
    for (int y = 0; y < expected.height; y++)
        for (int x = 0; x < expected.width; x++) {
            const std::uint32_t e = expected.At(x, y), a = pActual[static_cast<std::size_t>(y) * nPitch + x];
            for (int c = 0; c < 32; c += 8) {
                const int n = std::abs(static_cast<int>((e >> c) & 0xFF) - static_cast<int>((a >> c) & 0xFF));
                if (n > 1 && diff.nX < 0) {
                    diff.nX = x;
                    diff.nY = y;
                }
                diff.nMax = std::max(diff.nMax, n);
            }
        }
    return diff;
}

class Stretch : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam() && !D9Stretch(true).Wide())
            SKIP_OR_FAIL("no 256-bit integer vectors on this processor");
    }
};

TEST_P(Stretch, MatchesBilinearFilteringWithinOne)
{
    struct Case {
        int nSrcWidth, nSrcHeight, nDstWidth, nDstHeight;
    };
    const Case aCases[] = {
        {640, 480, 3840, 2160},  // a 4K screen
        {640, 480, 1920, 1080},
        {640, 480, 648, 514},    // the game's window without a frame
        {640, 480, 1001, 733},   // odd, ragged at both loops' ends
        {640, 480, 641, 481},    // one more: weights near 0 and 1
        {640, 480, 320, 240},    // smaller
        {640, 480, 213, 97},     // smaller, odd, more than twice
        {640, 480, 1280, 480},   // one direction only
        {37, 23, 300, 211},      // a source narrower than a vector load
        {1, 1, 7, 5},            // a source of one pixel
        {2, 3, 9, 1},
    };
    D9Stretch stretch(GetParam());
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nSrcWidth << "x" << c.nSrcHeight << " onto " << c.nDstWidth << "x"
                                        << c.nDstHeight);
        const Image src = Noise(c.nSrcWidth, c.nSrcHeight, static_cast<unsigned>(c.nDstWidth));
        const int nPitch = c.nDstWidth + 3;  // rows wider than the picture, as a window surface's may be
        std::vector<std::uint32_t> aDst(static_cast<std::size_t>(nPitch) * c.nDstHeight, 0xDEADBEEFu);
        stretch.Run(src.argb.data(), c.nSrcWidth, c.nSrcHeight, c.nSrcWidth, aDst.data(), c.nDstWidth, c.nDstHeight,
                    nPitch, 0, c.nDstHeight);
        const Difference diff = Compare(Reference(src, c.nDstWidth, c.nDstHeight), aDst.data(), nPitch);
        EXPECT_LE(diff.nMax, 1) << "first at " << diff.nX << "," << diff.nY;
        for (int y = 0; y < c.nDstHeight; y++)
            for (int x = c.nDstWidth; x < nPitch; x++)
                ASSERT_EQ(aDst[static_cast<std::size_t>(y) * nPitch + x], 0xDEADBEEFu) << "past the row at " << y;
    }
}

TEST_P(Stretch, TheSourceSizeIsACopy)
{
    const Image src = Noise(640, 480, 7);
    std::vector<std::uint32_t> aDst(src.argb.size());
    D9Stretch(GetParam()).Run(src.argb.data(), 640, 480, 640, aDst.data(), 640, 480, 640, 0, 480);
    EXPECT_EQ(aDst, src.argb);
}

// A band of rows is those rows of the whole, also right after another size
// or another source: nothing of an earlier run is reused.
TEST_P(Stretch, ABandOfRowsIsThoseRowsOfTheWhole)
{
    D9Stretch stretch(GetParam());
    const Image first = Noise(640, 480, 1), second = Noise(640, 480, 2);
    std::vector<std::uint32_t> aWhole(1000 * 700), aBands(1000 * 700);
    stretch.Run(first.argb.data(), 640, 480, 640, aBands.data(), 900, 700, 1000, 0, 700);
    stretch.Run(second.argb.data(), 640, 480, 640, aWhole.data(), 1000, 700, 1000, 0, 700);
    for (const auto& [nTop, nBottom] : {std::pair{0, 1}, {1, 333}, {333, 334}, {334, 699}, {699, 700}})
        stretch.Run(second.argb.data(), 640, 480, 640, aBands.data(), 1000, 700, 1000, nTop, nBottom);
    EXPECT_EQ(aBands, aWhole);
}

// A red-first target (a browser canvas's pixels) holds the same stretch with
// red and blue exchanged and the alpha opaque, whichever path a size takes.
TEST_P(Stretch, ARedFirstTargetExchangesRedAndBlue)
{
    D9Stretch stretch(GetParam());
    for (const auto& [nSrcWidth, nSrcHeight, nDstWidth, nDstHeight] :
         {std::tuple{640, 480, 1001, 733}, {640, 480, 640, 480}, {640, 480, 213, 97}, {37, 23, 300, 211}, {1, 1, 7, 5}}) {
        SCOPED_TRACE(testing::Message() << nSrcWidth << "x" << nSrcHeight << " onto " << nDstWidth << "x" << nDstHeight);
        const Image src = Noise(nSrcWidth, nSrcHeight, 5);
        std::vector<std::uint32_t> aFrame(static_cast<std::size_t>(nDstWidth) * nDstHeight), aRedFirst(aFrame.size());
        stretch.Run(src.argb.data(), nSrcWidth, nSrcHeight, nSrcWidth, aFrame.data(), nDstWidth, nDstHeight, nDstWidth, 0,
                    nDstHeight);
        stretch.Run(src.argb.data(), nSrcWidth, nSrcHeight, nSrcWidth, aRedFirst.data(), nDstWidth, nDstHeight, nDstWidth,
                    0, nDstHeight, D9Stretch::Order::RedFirst);
        for (std::uint32_t& dw : aFrame)
            dw = 0xFF000000u | (dw & 0x0000FF00u) | (dw >> 16 & 0xFFu) | (dw & 0xFFu) << 16;
        EXPECT_TRUE(aRedFirst == aFrame);
    }
}

// The vector loops and the portable ones round alike, so they agree exactly:
// a frame does not change with the processor that shows it.
TEST(StretchLoops, BothWidthsGiveTheSamePixels)
{
    D9Stretch wide(true), portable(false);
    if (!wide.Wide())
        SKIP_OR_FAIL("no 256-bit integer vectors on this processor");
    const Image src = Noise(640, 480, 3);
    for (const auto& [nWidth, nHeight] : {std::pair{1001, 733}, {3840, 2160}, {300, 200}}) {
        std::vector<std::uint32_t> aWide(static_cast<std::size_t>(nWidth) * nHeight), aPortable(aWide.size());
        wide.Run(src.argb.data(), 640, 480, 640, aWide.data(), nWidth, nHeight, nWidth, 0, nHeight);
        portable.Run(src.argb.data(), 640, 480, 640, aPortable.data(), nWidth, nHeight, nWidth, 0, nHeight);
        EXPECT_TRUE(aWide == aPortable) << nWidth << "x" << nHeight;
    }
}

INSTANTIATE_TEST_SUITE_P(LoopWidths, Stretch, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Wide" : "Portable"; });

}  // namespace
