// Font matching, cell metrics and the glyph cache, against pinned fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "fonts.h"
#include "text.h"

namespace {

const std::u32string FACE_NAME = U"돋음";  // the program's face name; no font carries it

std::string FileName(const TxtFace& face)
{
    return std::filesystem::path(face.FilePath()).filename().string();
}

std::string FolderOf(const TxtFace& face)
{
    return std::filesystem::path(face.FilePath()).parent_path().string();
}

int InkOf(const TxtGlyph& glyph)
{
    int nInk = 0;
    for (int i = 0; i < glyph.nHeight * glyph.nPitch; i++)
        nInk += glyph.pCoverage[i];
    return nInk;
}

TEST(TxtFaceMatch, FamilyWeightAndSlant)
{
    PinTestFonts();
    struct Case {
        std::u32string sFamily;
        int nWeight;
        bool bItalic;
        const char* pszFile;
        bool bSyntheticBold;
        bool bSyntheticItalic;
    };
    const Case aCases[] = {
        {FACE_NAME, 700, false, "DejaVuSans-Bold.ttf", false, false},
        {FACE_NAME, 400, false, "DejaVuSans.ttf", false, false},
        {FACE_NAME, 0, false, "DejaVuSans.ttf", false, false},
        {FACE_NAME, 699, false, "DejaVuSans.ttf", false, false},
        {U"DejaVu Serif", 700, false, "DejaVuSerif-Bold.ttf", false, false},
        {U"DejaVu Sans Mono", 400, false, "DejaVuSansMono.ttf", false, false},
        {U"", 700, false, "DejaVuSans-Bold.ttf", false, false},
        // No italic face is pinned: the upright one is slanted.
        {FACE_NAME, 400, true, "DejaVuSans.ttf", false, true},
        {FACE_NAME, 700, true, "DejaVuSans-Bold.ttf", false, true},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::string(c.pszFile) + " weight " + std::to_string(c.nWeight) + (c.bItalic ? " italic" : ""));
        const std::unique_ptr<TxtFace> pFace = TxtFace::Create(c.sFamily, 12, c.nWeight, c.bItalic);
        ASSERT_NE(pFace, nullptr);
        EXPECT_EQ(FolderOf(*pFace), TEST_FONTS_DEJAVU_DIR);
        EXPECT_EQ(FileName(*pFace), c.pszFile);
        EXPECT_EQ(pFace->SyntheticBold(), c.bSyntheticBold);
        EXPECT_EQ(pFace->SyntheticItalic(), c.bSyntheticItalic);
    }
}

TEST(TxtFaceMatch, EmboldensOnlyWhenNoBoldFaceExists)
{
    const std::string sRegular = std::string(TEST_FONTS_DEJAVU_DIR) + "/DejaVuSans.ttf";
    PinTestFontFiles({sRegular});
    const std::unique_ptr<TxtFace> pRegular = TxtFace::Create(FACE_NAME, 12, 400, false);
    const std::unique_ptr<TxtFace> pBold = TxtFace::Create(FACE_NAME, 12, 700, false);
    ASSERT_NE(pRegular, nullptr);
    ASSERT_NE(pBold, nullptr);
    EXPECT_EQ(pBold->FilePath(), sRegular);
    EXPECT_FALSE(pRegular->SyntheticBold());
    EXPECT_TRUE(pBold->SyntheticBold());
    // The emboldened stroke carries visibly more ink.
    for (char32_t ch : std::u32string_view(U"l0M")) {
        EXPECT_GT(InkOf(pBold->Glyph(ch)), InkOf(pRegular->Glyph(ch)) * 11 / 10) << static_cast<char>(ch);
    }
}

TEST(TxtFaceMatch, LanguagePicksAFaceThatCoversIt)
{
    PinTestFonts(true);
    // The fallback alone stays with DejaVu, which has no Hangul...
    const std::unique_ptr<TxtFace> pLatin = TxtFace::Create(FACE_NAME, 12, 700, false);
    ASSERT_NE(pLatin, nullptr);
    EXPECT_EQ(FileName(*pLatin), "DejaVuSans-Bold.ttf");
    // ...while asking for Korean finds Nanum.
    const std::unique_ptr<TxtFace> pKorean = TxtFace::Create(FACE_NAME, 12, 700, false, "ko");
    ASSERT_NE(pKorean, nullptr);
    EXPECT_EQ(FolderOf(*pKorean), TEST_FONTS_NANUM_DIR);
    EXPECT_EQ(FileName(*pKorean), "NanumGothicBold.ttf");
    EXPECT_FALSE(pKorean->SyntheticBold());

    // U+C774 is a real glyph there: unlike the missing-glyph box (the same
    // for every absent character), it differs from another syllable.
    const TxtGlyph& glyphI = pKorean->Glyph(U'\uC774');
    const TxtGlyph& glyphMi = pKorean->Glyph(U'\uBBF8');
    ASSERT_NE(glyphI.pCoverage, nullptr);
    ASSERT_NE(glyphMi.pCoverage, nullptr);
    EXPECT_NE(InkOf(glyphI), InkOf(glyphMi));
    EXPECT_GT(glyphI.nAdvance, 0);
}

TEST(TxtFaceMetrics, PositiveHeightIsTheCell)
{
    PinTestFonts();
    for (int nCell : {6, 8, 10, 11, 12, 13, 16, 20, 24, 32, 48}) {
        SCOPED_TRACE("cell " + std::to_string(nCell));
        const std::unique_ptr<TxtFace> pFace = TxtFace::Create(FACE_NAME, nCell, 700, false);
        ASSERT_NE(pFace, nullptr);
        EXPECT_EQ(pFace->Ascent() + pFace->Descent(), nCell);
        EXPECT_GT(pFace->Ascent(), pFace->Descent());
        EXPECT_GT(pFace->Descent(), 0);
        // The tallest and the deepest shapes stay inside the cell.
        for (char32_t ch : {U'[', U'g', U'|', U'M'}) {
            const TxtGlyph& glyph = pFace->Glyph(ch);
            EXPECT_GE(glyph.nTop, -pFace->Ascent()) << static_cast<unsigned>(ch);
            EXPECT_LE(glyph.nTop + glyph.nHeight, pFace->Descent()) << static_cast<unsigned>(ch);
        }
        if (nCell >= 10) {
            const TxtGlyph& g = pFace->Glyph(U'g');
            EXPECT_GT(g.nTop + g.nHeight, 0);  // the descender is drawn
        }
    }
}

TEST(TxtFaceMetrics, CellTwelveIsEmTen)
{
    // DejaVu Sans Bold's cell (usWinAscent + usWinDescent) is 2384 of 2048
    // units: a 12 pixel cell is a 10 pixel em, and drawn the same as one.
    PinTestFonts();
    const std::unique_ptr<TxtFace> pCell = TxtFace::Create(FACE_NAME, 12, 700, false);
    const std::unique_ptr<TxtFace> pEm = TxtFace::Create(FACE_NAME, -10, 700, false);
    const std::unique_ptr<TxtFace> pEm12 = TxtFace::Create(FACE_NAME, -12, 700, false);
    ASSERT_TRUE(pCell && pEm && pEm12);
    EXPECT_EQ(pCell->Ascent(), 10);
    EXPECT_EQ(pCell->Descent(), 2);
    EXPECT_EQ(pEm->Ascent(), 9);  // 1901 and 483 units, scaled and rounded
    EXPECT_EQ(pEm->Descent(), 2);
    for (char32_t ch : std::u32string_view(U"M0[g")) {
        const TxtGlyph& a = pCell->Glyph(ch);
        const TxtGlyph& b = pEm->Glyph(ch);
        SCOPED_TRACE(std::string(1, static_cast<char>(ch)));
        EXPECT_EQ(a.nAdvance, b.nAdvance);
        EXPECT_EQ(a.nTop, b.nTop);
        ASSERT_EQ(a.nWidth, b.nWidth);
        ASSERT_EQ(a.nHeight, b.nHeight);
        EXPECT_TRUE(std::equal(a.pCoverage, a.pCoverage + a.nHeight * a.nPitch, b.pCoverage));
    }
    // An em of 12 is a larger font than a cell of 12.
    EXPECT_GT(pEm12->Glyph(U'M').nHeight, pCell->Glyph(U'M').nHeight);
    EXPECT_EQ(pEm12->Ascent() + pEm12->Descent(), 14);
}

TEST(TxtFaceGlyphs, ShapesOfTheGameTexts)
{
    PinTestFonts();
    const std::unique_ptr<TxtFace> pFace = TxtFace::Create(FACE_NAME, 12, 700, false);
    ASSERT_NE(pFace, nullptr);
    for (char32_t ch : std::u32string_view(U"[]/0123456789CountMAX<>=")) {
        SCOPED_TRACE(std::string(1, static_cast<char>(ch)));
        const TxtGlyph& glyph = pFace->Glyph(ch);
        ASSERT_NE(glyph.pCoverage, nullptr);
        EXPECT_GT(glyph.nWidth, 0);
        EXPECT_GT(glyph.nHeight, 0);
        EXPECT_GE(glyph.nPitch, glyph.nWidth);
        EXPECT_GT(glyph.nAdvance, 0);
        EXPECT_LT(glyph.nTop, 0);  // drawn above the baseline
        EXPECT_LE(glyph.nLeft + glyph.nWidth, glyph.nAdvance + 2);
    }
    // Hinting snaps the digits to the baseline and their stems to whole
    // pixels: every digit sits on it and has fully covered pixels.
    for (char32_t ch : std::u32string_view(U"0123456789")) {
        const TxtGlyph& glyph = pFace->Glyph(ch);
        EXPECT_EQ(glyph.nTop + glyph.nHeight, 0) << static_cast<char>(ch);
        EXPECT_EQ(*std::max_element(glyph.pCoverage, glyph.pCoverage + glyph.nHeight * glyph.nPitch), 255)
            << static_cast<char>(ch);
    }
    const TxtGlyph& space = pFace->Glyph(U' ');
    EXPECT_GT(space.nAdvance, 0);
    EXPECT_EQ(space.pCoverage, nullptr);
    EXPECT_EQ(space.nWidth * space.nHeight, 0);
}

TEST(TxtFaceGlyphs, MissingCharactersNeverFail)
{
    PinTestFonts();
    const std::unique_ptr<TxtFace> pFace = TxtFace::Create(FACE_NAME, 12, 400, false);
    ASSERT_NE(pFace, nullptr);
    // Hangul is absent from DejaVu; the rest are not characters at all.
    for (char32_t ch : {U'\uC774', U'\uE000', U'\U0010FFFF', static_cast<char32_t>(0x110000),
                        static_cast<char32_t>(0xFFFFFFFF), U'\0'}) {
        const TxtGlyph& glyph = pFace->Glyph(ch);
        EXPECT_GE(glyph.nAdvance, 0);
        EXPECT_EQ(glyph.pCoverage == nullptr, glyph.nWidth * glyph.nHeight == 0);
    }
}

TEST(TxtFaceCache, EachCharacterIsRasterisedOnce)
{
    PinTestFonts();
    const std::unique_ptr<TxtFace> pFace = TxtFace::Create(FACE_NAME, 12, 700, false);
    ASSERT_NE(pFace, nullptr);
    EXPECT_EQ(pFace->RasterisedCount(), 0);

    const TxtGlyph* pFirst = &pFace->Glyph(U'7');
    const TxtGlyph copy = *pFirst;
    const std::vector<std::uint8_t> coverage(copy.pCoverage, copy.pCoverage + copy.nHeight * copy.nPitch);
    EXPECT_EQ(pFace->RasterisedCount(), 1);
    EXPECT_EQ(&pFace->Glyph(U'7'), pFirst);
    EXPECT_EQ(pFace->RasterisedCount(), 1);

    // Many more characters (and so rehashing) move neither the glyph nor its bitmap.
    for (char32_t ch = 0x20; ch < 0x420; ch++)
        pFace->Glyph(ch);
    EXPECT_EQ(pFace->RasterisedCount(), 0x400);
    EXPECT_EQ(&pFace->Glyph(U'7'), pFirst);
    EXPECT_EQ(pFirst->pCoverage, copy.pCoverage);
    EXPECT_TRUE(std::equal(coverage.begin(), coverage.end(), pFirst->pCoverage));
    for (char32_t ch = 0x20; ch < 0x420; ch++)
        pFace->Glyph(ch);
    EXPECT_EQ(pFace->RasterisedCount(), 0x400);
}

}  // namespace
