// Code page 949 to UTF-32 and UTF-32 to UTF-8, with U+FFFD for what has no form.
#include <gtest/gtest.h>

#include <cstring>

#include "text.h"

namespace {

// The program's own texts, byte for byte.
const char SIZE_WARNING_FORMAT[] =
    "\xC0\xCC\xB9\xCC\xC1\xF6 \xC5\xA9\xB1\xE2\xB0\xA1 \xB4\xD9\xB8\xA8\xB4\xCF\xB4\xD9. "
    "\xC0\xD4\xB7\xC2\xB0\xAA = (%d, %d). \xBD\xC7\xC1\xA6\xB0\xAA = (%d, %d)";
const char FONT_FACE_NAME[] = "\xB5\xB8\xC0\xBD";

TEST(TxtDecodeAnsi, ProgramTexts)
{
    ASSERT_EQ(std::strlen(SIZE_WARNING_FORMAT), 60u);
    EXPECT_EQ(TxtDecodeAnsi(SIZE_WARNING_FORMAT), U"이미지 크기가 다릅니다. 입력값 = (%d, %d). 실제값 = (%d, %d)");
    EXPECT_EQ(TxtDecodeAnsi(FONT_FACE_NAME), U"돋음");
}

TEST(TxtDecodeAnsi, AsciiPassesThrough)
{
    std::string sAll;
    for (int ch = 1; ch < 0x80; ch++)
        sAll.push_back(static_cast<char>(ch));
    const std::u32string sOut = TxtDecodeAnsi(sAll.c_str());
    ASSERT_EQ(sOut.size(), sAll.size());
    for (std::size_t i = 0; i < sAll.size(); i++)
        EXPECT_EQ(sOut[i], static_cast<char32_t>(sAll[i])) << "byte " << i + 1;
}

TEST(TxtDecodeAnsi, LengthBoundsTheInput)
{
    const char szText[] = "[7/3]\0tail";
    EXPECT_EQ(TxtDecodeAnsi(szText), U"[7/3]");
    EXPECT_EQ(TxtDecodeAnsi(szText, 3), U"[7/");
    EXPECT_EQ(TxtDecodeAnsi(szText, 0), U"");
    EXPECT_EQ(TxtDecodeAnsi(szText, 7), std::u32string(U"[7/3]\0t", 7));  // an explicit length reads past a zero
    EXPECT_EQ(TxtDecodeAnsi(nullptr), U"");
    EXPECT_EQ(TxtDecodeAnsi(""), U"");
}

TEST(TxtDecodeAnsi, BadBytesBecomeReplacementAndDecodingResumes)
{
    struct Case {
        const char* pszName;
        std::string sBytes;
        std::u32string sExpected;
    };
    const Case aCases[] = {
        {"lone 0x80", "\x80", U"\uFFFD"},
        {"0xFF between letters",
         "A\xFF"
         "B",
         U"A\uFFFDB"},
        {"lead byte at the end", "AB\xB5", U"AB\uFFFD"},
        {"lead byte before a digit keeps the digit",
         "\xB5"
         "1",
         U"\uFFFD"
         "1"},
        {"lead byte before a space keeps the space", "\xB5 \xB5\xB8", U"\uFFFD 돋"},
        {"unmapped pair is one character",
         "\xC9\xA1"
         "x",
         U"\uFFFDx"},
        {"unmapped pair at the top", "\xFE\xFE\xB5\xB8", U"\uFFFD돋"},
        {"extended lead with a trail past its range", "\xC6\x53", U"\uFFFD"},
        {"several in a row", "\x80\x80\xFF", U"\uFFFD\uFFFD\uFFFD"},
        // glibc's iconv refuses this pair having taken it in: nothing is left
        // after it to skip, and nothing past the text may be read.
        {"a pair refused at the end of the text", "x\xA2\xE8", U"x\uFFFD"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(TxtDecodeAnsi(c.sBytes.data(), static_cast<int>(c.sBytes.size())), c.sExpected) << c.pszName;

    // A length that cuts a double-byte character in half.
    EXPECT_EQ(TxtDecodeAnsi(FONT_FACE_NAME, 3), U"돋\uFFFD");
}

TEST(TxtDecodeAnsi, ExtendedHangulOutsideKsX1001)
{
    // Code page 949 goes beyond EUC-KR: B5 41 is a valid pair, not B5 then 'A'.
    EXPECT_EQ(TxtDecodeAnsi("\xB5\x41"), U"\uD095");
    EXPECT_EQ(TxtDecodeAnsi("\x81\x41"), U"\uAC02");
}

// A long text crosses the converter's output chunks.
TEST(TxtDecodeAnsi, LongTextCrossesChunks)
{
    std::string sText;
    std::u32string sExpected;
    for (int i = 0; i < 500; i++) {
        sText += FONT_FACE_NAME;
        sText += (i % 7 == 0) ? "\x80" : "a";
        sExpected += U"돋음";
        sExpected += (i % 7 == 0) ? U'\uFFFD' : U'a';
    }
    EXPECT_EQ(TxtDecodeAnsi(sText.c_str()), sExpected);
}

// Each encoded length at both of its ends, and what UTF-8 cannot carry.
TEST(TxtUtf8, EncodesEveryLengthAndReplacesWhatHasNoForm)
{
    struct Case {
        char32_t ch;
        const char* pszExpected;
    };
    const Case aCases[] = {
        {U'\x01', "\x01"},
        {U'\x7F', "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xC774, "\xEC\x9D\xB4"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},  // surrogates
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(TxtUtf8(std::u32string(1, c.ch)), c.pszExpected) << std::hex << "U+" << std::uint32_t{c.ch};
    EXPECT_EQ(TxtUtf8(U""), "");
    EXPECT_EQ(TxtUtf8(TxtDecodeAnsi(FONT_FACE_NAME)), "\xEB\x8F\x8B\xEC\x9D\x8C");
}

}  // namespace
