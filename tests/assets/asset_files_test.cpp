// The committed pictures, read with libpng and libjpeg as they stand on disk (pictures.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pictures.h"
#include "scratch_dir.h"

namespace {

const std::string ASSETS_DIR = BW_ASSETS_DIR;

constexpr int CELL = 23;
constexpr uint32_t COLOR_KEY = 0xFFFF00FF;

// A picture file as the reader gives it, or a failed assertion saying why not.
::testing::AssertionResult Read(const std::string& sPath, Image* pImage, PictureFacts* pFacts = nullptr)
{
    std::string sWhy;
    if (!LoadPicture(sPath, pImage, &sWhy, pFacts))
        return ::testing::AssertionFailure() << sWhy;
    return ::testing::AssertionSuccess();
}

// The start-of-frame marker names the coding process; 0xC0 is baseline.
int JpegFrameMarker(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    const std::vector<uint8_t> abyBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t i = 2;  // past SOI
    while (i + 4 <= abyBytes.size() && abyBytes[i] == 0xFF) {
        const int nMarker = abyBytes[i + 1];
        if (nMarker >= 0xC0 && nMarker <= 0xCF && nMarker != 0xC4 && nMarker != 0xC8 && nMarker != 0xCC)
            return nMarker;
        i += 2 + (static_cast<size_t>(abyBytes[i + 2]) << 8 | abyBytes[i + 3]);
    }
    return -1;
}

float Luma(uint32_t dwArgb)
{
    return 0.2126f * static_cast<float>(dwArgb >> 16 & 0xFF) + 0.7152f * static_cast<float>(dwArgb >> 8 & 0xFF) +
           0.0722f * static_cast<float>(dwArgb & 0xFF);
}

class LampSheet : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Read(ASSETS_DIR + "/lamp.png", &m_sheet, &m_facts)); }

    // Texels that survive the colour key, weighted by alpha as blending sees them.
    struct CellStats {
        float fLuma = 0, fRed = 0, fBlue = 0;
        int nLeft = CELL, nRight = -1, nTop = CELL, nBottom = -1;
    };

    CellStats Stats(int nCell) const
    {
        CellStats st;
        float fWeight = 0;
        for (int y = 0; y < CELL; y++) {
            for (int x = 0; x < CELL; x++) {
                const uint32_t argb = m_sheet.At(nCell * CELL + x, y);
                if (argb == COLOR_KEY || (argb >> 24) == 0)
                    continue;
                const float a = static_cast<float>(argb >> 24) / 255.0f;
                fWeight += a;
                st.fLuma += a * Luma(argb);
                st.fRed += a * static_cast<float>(argb >> 16 & 0xFF);
                st.fBlue += a * static_cast<float>(argb & 0xFF);
                st.nLeft = std::min(st.nLeft, x), st.nRight = std::max(st.nRight, x);
                st.nTop = std::min(st.nTop, y), st.nBottom = std::max(st.nBottom, y);
            }
        }
        if (fWeight > 0)
            st.fLuma /= fWeight, st.fRed /= fWeight, st.fBlue /= fWeight;
        return st;
    }

    Image m_sheet;
    PictureFacts m_facts;
};

}  // namespace

TEST(Background, BaselineJpegOfTheBackBufferSize)
{
    Image pic;
    PictureFacts info;
    ASSERT_TRUE(Read(ASSETS_DIR + "/background.jpg", &pic, &info));
    EXPECT_EQ(pic.width, 640);
    EXPECT_EQ(pic.height, 480);
    EXPECT_EQ(info.nComponents, 3);
    EXPECT_EQ(info.nPrecision, 8);
    EXPECT_FALSE(info.bProgressive);
    EXPECT_FALSE(info.bArithmetic);
    EXPECT_EQ(JpegFrameMarker(ASSETS_DIR + "/background.jpg"), 0xC0);
}

// The count line (y 380) and hints (y 400) are 10 px text in pure green and
// magenta; behind them the picture must stay dark and nearly flat.
TEST(Background, DarkAndPlainBehindTheTexts)
{
    Image pic;
    ASSERT_TRUE(Read(ASSETS_DIR + "/background.jpg", &pic));
    ASSERT_EQ(pic.width, 640);
    ASSERT_EQ(pic.height, 480);

    float fMax = 0, fSum = 0, fSumSq = 0;
    int n = 0;
    for (int y = 375; y <= 415; y++) {
        for (int x = 0; x < 640; x++) {
            const float fLuma = Luma(pic.At(x, y));
            fMax = std::max(fMax, fLuma);
            fSum += fLuma, fSumSq += fLuma * fLuma, n++;
        }
    }
    const float fMean = fSum / static_cast<float>(n);
    EXPECT_LT(fMax, 48.0f);
    EXPECT_LT(std::sqrt(fSumSq / static_cast<float>(n) - fMean * fMean), 4.0f);

    float fBrightest = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            fBrightest = std::max(fBrightest, Luma(pic.At(x, y)));
    EXPECT_LT(fBrightest, 96.0f) << "nothing in the background may compete with a lit lamp";
}

TEST_F(LampSheet, TwoCellsWithAnAlphaChannel)
{
    EXPECT_EQ(m_sheet.width, 2 * CELL);
    EXPECT_EQ(m_sheet.height, CELL);
    EXPECT_TRUE(m_facts.bAlpha);
}

// A texel off the key by one unit would be drawn as a magenta dot.
TEST_F(LampSheet, CellBordersAreExactlyTheColourKey)
{
    ASSERT_EQ(m_sheet.width, 2 * CELL);
    ASSERT_EQ(m_sheet.height, CELL);
    for (int nCell = 0; nCell < 2; nCell++) {
        for (int i = 0; i < CELL; i++) {
            const int x0 = nCell * CELL;
            EXPECT_EQ(m_sheet.At(x0 + i, 0), COLOR_KEY) << "cell " << nCell << " top, x " << i;
            EXPECT_EQ(m_sheet.At(x0 + i, CELL - 1), COLOR_KEY) << "cell " << nCell << " bottom, x " << i;
            EXPECT_EQ(m_sheet.At(x0, i), COLOR_KEY) << "cell " << nCell << " left, y " << i;
            EXPECT_EQ(m_sheet.At(x0 + CELL - 1, i), COLOR_KEY) << "cell " << nCell << " right, y " << i;
        }
    }
}

// Soft edges must carry the lamp's colour; a blend towards the key would
// survive keying (its alpha is not 255) and show as a pink fringe.
TEST_F(LampSheet, TranslucentTexelsHaveNoMagentaTint)
{
    int nTranslucent = 0;
    for (int y = 0; y < m_sheet.height; y++) {
        for (int x = 0; x < m_sheet.width; x++) {
            const uint32_t argb = m_sheet.At(x, y);
            const uint32_t a = argb >> 24, r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
            if (a == 0 || a == 255)
                continue;
            nTranslucent++;
            EXPECT_FALSE(r > 128 && b > 128 && g + 64 < std::min(r, b))
                << "texel (" << x << ", " << y << ") = " << std::hex << argb;
        }
    }
    EXPECT_GT(nTranslucent, 0) << "the lamps should have an antialiased edge";
}

// Lamps sit on a 24 px pitch with a 1 px gap; an off-centre bulb makes the
// gaps uneven across the board.
TEST_F(LampSheet, EachBulbIsCentredAndAbout21PixelsAcross)
{
    for (int nCell = 0; nCell < 2; nCell++) {
        const CellStats st = Stats(nCell);
        const int nWidth = st.nRight - st.nLeft + 1, nHeight = st.nBottom - st.nTop + 1;
        EXPECT_GE(nWidth, 19) << "cell " << nCell;
        EXPECT_LE(nWidth, 21) << "cell " << nCell;
        EXPECT_GE(nHeight, 19) << "cell " << nCell;
        EXPECT_LE(nHeight, 21) << "cell " << nCell;
        EXPECT_EQ(st.nLeft, CELL - 1 - st.nRight) << "cell " << nCell;
        EXPECT_EQ(st.nTop, CELL - 1 - st.nBottom) << "cell " << nCell;
        // No keyed holes inside the bulb: its middle row is solid.
        for (int x = st.nLeft + 1; x < st.nRight; x++)
            EXPECT_EQ(m_sheet.At(nCell * CELL + x, CELL / 2) >> 24, 255u) << "cell " << nCell << " x " << x;
    }
}

// Off and on must tell apart without colour vision, and by hue as well.
TEST_F(LampSheet, OnCellIsBrighterAndWarmerThanOffCell)
{
    const CellStats off = Stats(0), on = Stats(1);
    ASSERT_GT(off.fLuma, 0.0f);
    EXPECT_GT(on.fLuma / off.fLuma, 2.0f) << "off " << off.fLuma << ", on " << on.fLuma;
    EXPECT_GT(on.fRed, on.fBlue + 64.0f) << "a lit lamp is warm";
    EXPECT_GE(off.fBlue, off.fRed) << "an unlit lamp is cool";
}

// Desktop and web app icons: square, with an alpha channel, a clear ground at the corners
// and an opaque lamp in the middle, at every size a menu may ask for.
TEST(Icons, SquareLampsOnAClearGround)
{
    for (const int nSize : {16, 32, 48, 64, 128, 192, 256, 512}) {
        SCOPED_TRACE(nSize);
        Image icon;
        PictureFacts facts;
        ASSERT_TRUE(Read(ASSETS_DIR + "/icons/" + std::to_string(nSize) + ".png", &icon, &facts));
        ASSERT_EQ(icon.width, nSize);
        ASSERT_EQ(icon.height, nSize);
        EXPECT_TRUE(facts.bAlpha);
        const int nLast = nSize - 1;
        for (const auto& [x, y] : {std::pair{0, 0}, {nLast, 0}, {0, nLast}, {nLast, nLast}})
            EXPECT_EQ(icon.At(x, y) >> 24, 0u) << "corner " << x << ", " << y;
        const uint32_t dwMiddle = icon.At(nSize / 2, nSize / 2);
        EXPECT_EQ(dwMiddle >> 24, 255u);
        EXPECT_GT(Luma(dwMiddle), 200.0f) << "the lamp is lit";
    }
}

// The committed pictures are exactly what the generator writes today.
TEST(Generator, CommittedPicturesAreUpToDate)
{
    // A folder of this run's own: another run of the tests may be generating beside it.
    const ScratchDir scratch("make-assets");
    ASSERT_TRUE(scratch.Ok());
    const std::filesystem::path& dir = scratch.Path();
    const std::string sCmd = std::string(BW_MAKE_ASSETS) + " '" + dir.string() + "'";
    ASSERT_EQ(std::system(sCmd.c_str()), 0) << sCmd;

    const auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (const char* pszName : {"background.jpg", "lamp.png", "icons/16.png", "icons/32.png", "icons/48.png",
                             "icons/64.png", "icons/128.png", "icons/192.png", "icons/256.png", "icons/512.png",
                             "icons/brindlewick.ico"}) {
        const std::vector<char> aFresh = slurp(dir / pszName);
        EXPECT_FALSE(aFresh.empty()) << pszName;
        EXPECT_TRUE(aFresh == slurp(std::filesystem::path(ASSETS_DIR) / pszName))
            << pszName << " differs from the generator's output; rerun make_assets and commit";
    }
}
