// Colour key and fitting a decoded image to the texture's size.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dx_image.h"

namespace {

DXImage MakeImage(std::uint32_t nWidth, std::uint32_t nHeight, std::vector<std::uint32_t> aTexels)
{
    DXImage image;
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    image.aPixels = std::move(aTexels);
    return image;
}

std::vector<std::uint32_t> Fit(const DXImage& image, std::uint32_t nWidth, std::uint32_t nHeight)
{
    std::vector<std::uint32_t> aOut(std::size_t{nWidth} * nHeight, 0xCDCDCDCD);
    DXFitImage(image, nWidth, nHeight, aOut.data(), std::size_t{nWidth} * 4);
    return aOut;
}

std::uint32_t Grey(std::uint32_t n) { return 0xFF000000u | n * 0x010101u; }

TEST(ImageColorKey, MatchesExactlyAlphaIncluded)
{
    const std::vector<std::uint32_t> aBefore = {0xFFFF00FF, 0xFFFF00FE, 0x00FF00FF, 0xFEFF00FF,
                                                0xFFFE00FF, 0xFFFF01FF, 0x00000000, 0xFFFF00FF};
    DXImage image = MakeImage(4, 2, aBefore);
    DXApplyColorKey(&image, 0xFFFF00FF);
    EXPECT_EQ(image.aPixels, (std::vector<std::uint32_t>{0, 0xFFFF00FE, 0x00FF00FF, 0xFEFF00FF, 0xFFFE00FF,
                                                         0xFFFF01FF, 0x00000000, 0}));

    DXImage unkeyed = MakeImage(4, 2, aBefore);
    DXApplyColorKey(&unkeyed, 0);
    EXPECT_EQ(unkeyed.aPixels, aBefore) << "a key of 0 means none";
}

TEST(ImageFit, SameSizeIsAnExactCopyAndLeavesRowPaddingAlone)
{
    const DXImage image = MakeImage(3, 2, {0x00ABCDEF, 0x80FF00FF, 0xFF123456, 0x01020304, 0, 0xFFFFFFFF});
    const std::size_t nPitch = 3 * 4 + 8;
    std::vector<std::uint8_t> aOut(nPitch * 2, 0xCD);
    DXFitImage(image, 3, 2, aOut.data(), nPitch);
    for (std::uint32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(std::memcmp(&aOut[y * nPitch], &image.aPixels[y * 3], 12), 0) << "row " << y;
        for (std::size_t i = 12; i < nPitch; ++i)
            EXPECT_EQ(aOut[y * nPitch + i], 0xCD) << "row " << y << " padding byte " << i;
    }
}

TEST(ImageFit, ConstantImageStaysConstantAtAnySize)
{
    const std::uint32_t adwColours[] = {0xFF336699, 0x80336699, 0x01FFFFFF, 0x00FF0000};
    const std::pair<std::uint32_t, std::uint32_t> aSizes[] = {{1, 1}, {2, 3}, {7, 5}, {46, 23}, {13, 29}, {100, 64}};
    for (const std::uint32_t dw : adwColours) {
        const DXImage image = MakeImage(11, 7, std::vector<std::uint32_t>(77, dw));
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
    DXImage image = MakeImage(12, 12, aTexels);
    DXApplyColorKey(&image, 0xFFFF00FF);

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
    const DXImage image = MakeImage(2, 2, {1, 2, 3, 4});
    const DXImage lying = MakeImage(3, 3, {1, 2, 3, 4});  // fewer texels than its size says
    std::vector<std::uint32_t> aOut(16, 0xCDCDCDCD);
    DXFitImage(image, 4, 4, aOut.data(), 4 * 4 - 1);  // pitch shorter than a row
    DXFitImage(lying, 4, 4, aOut.data(), 4 * 4);
    DXFitImage(DXImage{}, 4, 4, aOut.data(), 4 * 4);
    DXFitImage(image, 4, 4, nullptr, 4 * 4);
    EXPECT_EQ(aOut, std::vector<std::uint32_t>(16, 0xCDCDCDCD));
}

}  // namespace
