// Colour key and fitting a decoded image to the texture's size.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixtures.h"

namespace {

Picture MakeImage(std::uint32_t nWidth, std::uint32_t nHeight, std::vector<std::uint32_t> aTexels)
{
    Picture image;
    image.width = static_cast<int>(nWidth);
    image.height = static_cast<int>(nHeight);
    image.argb = std::move(aTexels);
    return image;
}

// Streams the rows through a fitter, as the texture loader does.
void FitInto(const Picture& image, std::uint32_t nWidth, std::uint32_t nHeight, void* pDst, std::size_t nPitch)
{
    DXFitter fitter;
    ASSERT_EQ(fitter.Init(image.width, image.height, nWidth, nHeight, pDst, nPitch), DXImageResult::Ok);
    for (int y = 0; y < image.height; ++y)
        fitter.AddRow(&image.argb[static_cast<std::size_t>(y) * image.width]);
}

std::vector<std::uint32_t> Fit(const Picture& image, std::uint32_t nWidth, std::uint32_t nHeight)
{
    std::vector<std::uint32_t> aOut(std::size_t{nWidth} * nHeight, 0xCDCDCDCD);
    FitInto(image, nWidth, nHeight, aOut.data(), std::size_t{nWidth} * 4);
    return aOut;
}

void Key(Picture* pImage, std::uint32_t dwKey) { DXApplyColorKey(pImage->argb.data(), pImage->argb.size(), dwKey); }

std::uint32_t Grey(std::uint32_t n) { return 0xFF000000u | n * 0x010101u; }

TEST(ImageColorKey, MatchesExactlyAlphaIncluded)
{
    const std::vector<std::uint32_t> aBefore = {0xFFFF00FF, 0xFFFF00FE, 0x00FF00FF, 0xFEFF00FF,
                                                0xFFFE00FF, 0xFFFF01FF, 0x00000000, 0xFFFF00FF};
    Picture image = MakeImage(4, 2, aBefore);
    Key(&image, 0xFFFF00FF);
    EXPECT_EQ(image.argb, (std::vector<std::uint32_t>{0, 0xFFFF00FE, 0x00FF00FF, 0xFEFF00FF, 0xFFFE00FF,
                                                         0xFFFF01FF, 0x00000000, 0}));

    Picture unkeyed = MakeImage(4, 2, aBefore);
    Key(&unkeyed, 0);
    EXPECT_EQ(unkeyed.argb, aBefore) << "a key of 0 means none";
}

TEST(ImageFit, SameSizeIsAnExactCopyAndLeavesRowPaddingAlone)
{
    const Picture image = MakeImage(3, 2, {0x00ABCDEF, 0x80FF00FF, 0xFF123456, 0x01020304, 0, 0xFFFFFFFF});
    const std::size_t nPitch = 3 * 4 + 8;
    std::vector<std::uint8_t> aOut(nPitch * 2, 0xCD);
    FitInto(image, 3, 2, aOut.data(), nPitch);
    for (std::uint32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(std::memcmp(&aOut[y * nPitch], &image.argb[y * 3], 12), 0) << "row " << y;
        for (std::size_t i = 12; i < nPitch; ++i)
            EXPECT_EQ(aOut[y * nPitch + i], 0xCD) << "row " << y << " padding byte " << i;
    }
}

TEST(ImageFit, ConstantImageStaysConstantAtAnySize)
{
    const std::uint32_t adwColours[] = {0xFF336699, 0x80336699, 0x01FFFFFF, 0x00FF0000};
    const std::pair<std::uint32_t, std::uint32_t> aSizes[] = {{1, 1}, {2, 3}, {7, 5}, {46, 23}, {13, 29}, {100, 64}};
    for (const std::uint32_t dw : adwColours) {
        const Picture image = MakeImage(11, 7, std::vector<std::uint32_t>(77, dw));
        for (const auto& [nW, nH] : aSizes) {
            const std::vector<std::uint32_t> aOut = Fit(image, nW, nH);
            for (std::size_t i = 0; i < aOut.size(); ++i)
                ASSERT_EQ(aOut[i], dw) << std::hex << dw << std::dec << " to " << nW << " x " << nH << " at " << i;
        }
    }
}

// A tent twice a texel wide each side: interior weights 1/8, 3/8, 3/8, 1/8;
// at the border the taps outside are dropped and the rest renormalised.
TEST(ImageFit, HalvingAveragesWithTheTent)
{
    const std::uint32_t anV[8] = {0, 80, 160, 240, 10, 200, 30, 250};
    std::vector<std::uint32_t> aRow, aCol;
    for (std::uint32_t n : anV)
        aRow.push_back(Grey(n));
    const double adWant[4] = {
        (3.0 * anV[0] + 3.0 * anV[1] + anV[2]) / 7,
        (1.0 * anV[1] + 3.0 * anV[2] + 3.0 * anV[3] + anV[4]) / 8,
        (1.0 * anV[3] + 3.0 * anV[4] + 3.0 * anV[5] + anV[6]) / 8,
        (1.0 * anV[5] + 3.0 * anV[6] + 3.0 * anV[7]) / 7,
    };
    const std::vector<std::uint32_t> aAcross = Fit(MakeImage(8, 1, aRow), 4, 1);
    const std::vector<std::uint32_t> aDown = Fit(MakeImage(1, 8, aRow), 1, 4);
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<std::uint32_t>(std::lround(adWant[i]));
        EXPECT_EQ(aAcross[i], Grey(n)) << "across, texel " << i;
        EXPECT_EQ(aDown[i], Grey(n)) << "down, texel " << i;
    }
}

TEST(ImageFit, DoublingIsBilinear)
{
    const std::vector<std::uint32_t> aOut = Fit(MakeImage(2, 1, {Grey(0), Grey(200)}), 4, 1);
    EXPECT_EQ(aOut, (std::vector<std::uint32_t>{Grey(0), Grey(50), Grey(150), Grey(200)}));
}

// Keyed texels are transparent black; filtered without premultiplication they
// would darken the red around them.
TEST(ImageFit, TransparentTexelsLendNoColour)
{
    std::vector<std::uint32_t> aTexels;
    for (std::uint32_t y = 0; y < 12; ++y)
        for (std::uint32_t x = 0; x < 12; ++x)
            aTexels.push_back((x / 2 + y / 3) % 2 ? 0xFFFF00FFu : 0xFFFF0000u);
    Picture image = MakeImage(12, 12, aTexels);
    Key(&image, 0xFFFF00FF);

    const std::pair<std::uint32_t, std::uint32_t> aSizes[] = {{5, 7}, {6, 6}, {17, 9}, {31, 31}};
    for (const auto& [nW, nH] : aSizes) {
        bool bSawPartial = false;
        for (const std::uint32_t dw : Fit(image, nW, nH)) {
            const std::uint32_t nA = dw >> 24;
            if (nA != 0) {
                ASSERT_EQ(dw & 0xFFFFFF, 0xFF0000u) << nW << " x " << nH << ": " << std::hex << dw;
            }
            bSawPartial = bSawPartial || (nA != 0 && nA != 0xFF);
        }
        EXPECT_TRUE(bSawPartial) << nW << " x " << nH << ": edges should blend";
    }
}

TEST(ImageFit, UnusableArgumentsWriteNothing)
{
    const std::uint32_t adwRow[4] = {1, 2, 3, 4};
    std::vector<std::uint32_t> aOut(16, 0xCDCDCDCD);
    struct Case {
        const char* pszWhat;
        std::uint32_t nSrcW, nSrcH, nDstW, nDstH;
        void* pDst;
        std::size_t nPitch;
    };
    const Case aCases[] = {
        {"pitch shorter than a row", 2, 2, 4, 4, aOut.data(), 4 * 4 - 1},
        {"no source width", 0, 2, 4, 4, aOut.data(), 4 * 4},
        {"no source height", 2, 0, 4, 4, aOut.data(), 4 * 4},
        {"no destination size", 2, 2, 0, 0, aOut.data(), 4 * 4},
        {"no destination", 2, 2, 4, 4, nullptr, 4 * 4},
    };
    for (const Case& c : aCases) {
        DXFitter fitter;
        EXPECT_EQ(fitter.Init(c.nSrcW, c.nSrcH, c.nDstW, c.nDstH, c.pDst, c.nPitch), DXImageResult::InvalidData)
            << c.pszWhat;
        fitter.AddRow(adwRow);
        fitter.AddRow(adwRow);
    }
    DXFitter unused;
    unused.AddRow(adwRow);
    EXPECT_EQ(aOut, std::vector<std::uint32_t>(16, 0xCDCDCDCD));
}

// The tent filter computed whole and in doubles, straight from its
// definition, for checking the streamed one.
std::vector<std::uint32_t> ReferenceFit(const Picture& image, std::uint32_t nWidth, std::uint32_t nHeight)
{
    auto weights = [](std::uint32_t nSrc, std::uint32_t nDst, std::uint32_t i) {
        const double dScale = double(nSrc) / nDst, dRadius = std::max(1.0, dScale);
        const double dCentre = (i + 0.5) * dScale - 0.5;
        std::vector<double> a(nSrc, 0.0);
        double dSum = 0;
        for (std::uint32_t t = 0; t < nSrc; ++t) {
            a[t] = std::max(0.0, 1.0 - std::fabs(t - dCentre) / dRadius);
            dSum += a[t];
        }
        for (double& w : a)
            w /= dSum;
        return a;
    };
    const auto nSrcWidth = static_cast<std::uint32_t>(image.width);
    const auto nSrcHeight = static_cast<std::uint32_t>(image.height);
    std::vector<std::uint32_t> aOut;
    for (std::uint32_t y = 0; y < nHeight; ++y) {
        const std::vector<double> aWy = weights(nSrcHeight, nHeight, y);
        for (std::uint32_t x = 0; x < nWidth; ++x) {
            const std::vector<double> aWx = weights(nSrcWidth, nWidth, x);
            double adPremul[3] = {}, dAlpha = 0;
            for (std::uint32_t sy = 0; sy < nSrcHeight; ++sy)
                for (std::uint32_t sx = 0; sx < nSrcWidth; ++sx) {
                    const double w = aWy[sy] * aWx[sx];
                    if (w == 0)
                        continue;
                    const std::uint32_t dw = image.argb[std::size_t{sy} * nSrcWidth + sx];
                    const double dA = dw >> 24;
                    for (int c = 0; c < 3; ++c)
                        adPremul[c] += w * (dw >> (16 - 8 * c) & 0xFF) * dA / 255;
                    dAlpha += w * dA;
                }
            std::uint32_t dw = static_cast<std::uint32_t>(std::lround(dAlpha)) << 24;
            for (int c = 0; c < 3; ++c)
                dw |= static_cast<std::uint32_t>(std::lround(adPremul[c] / (dAlpha / 255))) << (16 - 8 * c);
            aOut.push_back(dw);
        }
    }
    return aOut;
}

// Rows stream through a few held rows of sums, kept one way when output rows
// need few source rows and the other when shrinking hard; each way, every
// output texel must be the filter's value, whichever axis is scaled how.
TEST(ImageFit, StreamedRowsGiveTheWholeFilter)
{
    const std::uint32_t anSizes[][4] = {
        {97, 101, 5, 3},   // shrink hard both ways
        {5, 3, 37, 41},    // enlarge both ways
        {10, 13, 7, 9},    // shrink a little
        {7, 9, 10, 13},    // enlarge a little
        {31, 8, 31, 3},    // width kept, height shrunk
        {8, 31, 3, 31},    // height kept, width shrunk
        {1, 1, 6, 4},      // one texel
        {40, 64, 1, 1},    // to one texel
        {3, 60, 17, 2},    // wide from tall
        {60, 3, 2, 17},    // tall from wide
    };
    std::mt19937 rng(7);
    for (const auto& an : anSizes) {
        Picture image = MakeImage(an[0], an[1], {});
        for (std::uint32_t i = 0; i < an[0] * an[1]; ++i)
            image.argb.push_back(0xFF000000u | (rng() & 0xFFFFFF));  // opaque: no division by a tiny alpha
        const std::vector<std::uint32_t> aGot = Fit(image, an[2], an[3]), aWant = ReferenceFit(image, an[2], an[3]);
        ASSERT_EQ(aGot.size(), aWant.size());
        for (std::size_t i = 0; i < aGot.size(); ++i)
            for (int nShift = 0; nShift < 32; nShift += 8)
                ASSERT_NEAR(int(aGot[i] >> nShift & 0xFF), int(aWant[i] >> nShift & 0xFF), 1)
                    << an[0] << " x " << an[1] << " to " << an[2] << " x " << an[3] << ", texel " << i;
    }
}

}  // namespace
