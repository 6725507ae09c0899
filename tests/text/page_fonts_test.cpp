// The web page's fonts, cut down at build time to the characters of the
// program's texts (tools/web/page_fonts.py): each face holds every character
// the program can draw with it, whatever numbers it formats, and the Korean
// face, whose licence reserves its names, goes by a name of its own.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "text.h"

namespace {

// The program's texts, byte for byte in code page 949, and the numbers
// that reach their conversions at their widest.
const char COUNT_FORMAT[] = "Count > %d < MAX = %d";
const char HINT_FORMAT[] = "[%d/%d]";
const char SIZE_WARNING_FORMAT[] =
    "\xC0\xCC\xB9\xCC\xC1\xF6 \xC5\xA9\xB1\xE2\xB0\xA1 \xB4\xD9\xB8\xA8\xB4\xCF\xB4\xD9. "
    "\xC0\xD4\xB7\xC2\xB0\xAA = (%d, %d). \xBD\xC7\xC1\xA6\xB0\xAA = (%d, %d)";
const char* const STOP_REASONS[] = {"Direct3D 9 is not available", "the Direct3D device could not be created",
                                    "the sprite object could not be created", "the font could not be created"};
const int EXTREMES[][2] = {{INT_MIN, INT_MAX}, {1234567890, -987654321}};

// Each as the program formats it.
std::u32string Count(int a, int b)
{
    char szText[256];
    std::snprintf(szText, sizeof szText, COUNT_FORMAT, a, b);
    return TxtDecodeAnsi(szText);
}

std::u32string Hint(int a, int b)
{
    char szText[256];
    std::snprintf(szText, sizeof szText, HINT_FORMAT, a, b);
    return TxtDecodeAnsi(szText);
}

std::u32string SizeWarning(int a, int b, int c, int d)
{
    char szText[256];
    std::snprintf(szText, sizeof szText, SIZE_WARNING_FORMAT, a, b, c, d);
    return TxtDecodeAnsi(szText);
}

class PageFonts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&m_library), 0); }
    void TearDown() override
    {
        for (FT_Face face : m_aFaces)
            FT_Done_Face(face);
        FT_Done_FreeType(m_library);
    }

    FT_Face Open(const char* pszName)
    {
        FT_Face face = nullptr;
        const std::string sPath = std::string(BW_PAGE_FONTS_DIR) + "/" + pszName;
        EXPECT_EQ(FT_New_Face(m_library, sPath.c_str(), 0, &face), 0) << sPath;
        if (face != nullptr)
            m_aFaces.push_back(face);
        return face;
    }

    // The characters of sText the face has no glyph for.
    static std::u32string Missing(FT_Face face, const std::u32string& sText)
    {
        std::u32string sMissing;
        for (const char32_t ch : sText)
            if (FT_Get_Char_Index(face, ch) == 0 && sMissing.find(ch) == std::u32string::npos)
                sMissing += ch;
        return sMissing;
    }

    FT_Library m_library = nullptr;
    std::vector<FT_Face> m_aFaces;
};

TEST_F(PageFonts, TheTextFaceHoldsTheCountAndTheHints)
{
    FT_Face face = Open("DejaVuSans-Bold.ttf");
    ASSERT_NE(face, nullptr);
    for (const auto& an : EXTREMES) {
        EXPECT_EQ(TxtUtf8(Missing(face, Count(an[0], an[1]))), "");
        EXPECT_EQ(TxtUtf8(Missing(face, Hint(an[0], an[1]))), "");
    }
    EXPECT_EQ(TxtUtf8(Missing(face, U"0123456789")), "");
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
}

TEST_F(PageFonts, TheKoreanFaceHoldsTheBoxesTexts)
{
    FT_Face face = Open("BrindlewickGothic.ttf");
    ASSERT_NE(face, nullptr);
    for (const auto& an : EXTREMES)
        EXPECT_EQ(TxtUtf8(Missing(face, SizeWarning(an[0], an[1], an[1], an[0]))), "");
    for (const char* pszReason : STOP_REASONS)
        EXPECT_EQ(TxtUtf8(Missing(
                      face, TxtDecodeAnsi(("Brindlewick cannot start: " + std::string(pszReason) + ".").c_str()))),
                  "");
    EXPECT_EQ(TxtUtf8(Missing(face, U"OK0123456789-")), "");
    // What no text of the program holds is left out: the cut is real.
    EXPECT_EQ(FT_Get_Char_Index(face, U'힣'), 0u);
    EXPECT_LT(face->num_glyphs, 200);
}

// The names a reader or a font menu shows, in every language the face
// carries them in, are the new family's; the notices keep the original's.
TEST_F(PageFonts, TheKoreanFaceGoesByANameOfItsOwn)
{
    FT_Face face = Open("BrindlewickGothic.ttf");
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, "Brindlewick Gothic");
    const FT_UShort aNaming[] = {TT_NAME_ID_FONT_FAMILY, TT_NAME_ID_UNIQUE_ID,          TT_NAME_ID_FULL_NAME,
                                 TT_NAME_ID_PS_NAME,     TT_NAME_ID_TYPOGRAPHIC_FAMILY, TT_NAME_ID_MAC_FULL_NAME,
                                 TT_NAME_ID_WWS_FAMILY};
    int nNames = 0;
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); i++) {
        FT_SfntName name;
        ASSERT_EQ(FT_Get_Sfnt_Name(face, i, &name), 0);
        if (std::find(std::begin(aNaming), std::end(aNaming), name.name_id) == std::end(aNaming))
            continue;
        // UTF-16 big-endian on Windows' platform, one byte a character on the Mac's.
        std::u32string sName;
        const bool bWide = name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE;
        for (FT_UInt b = 0; b + (bWide ? 1 : 0) < name.string_len; b += bWide ? 2 : 1)
            sName += bWide ? static_cast<char32_t>(name.string[b] << 8 | name.string[b + 1]) : name.string[b];
        const std::string sUtf8 = TxtUtf8(sName);
        EXPECT_EQ(sUtf8.find("Brindlewick"), 0u) << "name " << name.name_id << ": " << sUtf8;
        nNames++;
    }
    EXPECT_GE(nNames, 4);
    for (const char* pszLicence : {"LICENSE-DejaVu.txt", "LICENSE-BrindlewickGothic.txt"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(BW_PAGE_FONTS_DIR) + "/" + pszLicence)) << pszLicence;
}

}  // namespace
