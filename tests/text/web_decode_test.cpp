// The browser build's code page 949 decoder (common/web/text_decode.cpp), a
// table read from glibc's iconv, against the desktop's decoding through that
// iconv: every byte alone, every pair, and each pair's first byte cut off by
// the end of the text or followed by ASCII.
#include <gtest/gtest.h>

#include <string>

#include "text.h"

std::u32string TxtDecodeAnsiByTable(const char* pszText, int nLength);

namespace {

std::string Hex(const std::string& s)
{
    std::string sHex;
    for (const char ch : s) {
        char sz[4];
        std::snprintf(sz, sizeof sz, "%02X ", static_cast<unsigned char>(ch));
        sHex += sz;
    }
    return sHex;
}

TEST(TxtDecodeAnsiByTable, DecodesAsIconvDoes)
{
    int nDiffer = 0;
    const auto check = [&](const std::string& sBytes) {
        const int n = static_cast<int>(sBytes.size());
        if (sBytes.rfind("\xA2\xE8", 0) == 0 && n > 2)
            return;  // below
        if (TxtDecodeAnsiByTable(sBytes.data(), n) != TxtDecodeAnsi(sBytes.data(), n) && nDiffer++ < 10)
            ADD_FAILURE() << "the bytes " << Hex(sBytes) << "decode otherwise";
    };
    for (int a = 0; a < 256; a++) {
        check(std::string(1, static_cast<char>(a)));
        check(std::string{static_cast<char>(a), 'A'});
        check(std::string{'x', static_cast<char>(a)});
        for (int b = 0; b < 256; b++)
            check(std::string{static_cast<char>(a), static_cast<char>(b), 'z'});
    }
    EXPECT_EQ(nDiffer, 0);
}

TEST(TxtDecodeAnsiByTable, ProgramTextsAndEdges)
{
    // glibc's iconv takes in the unmapped pair A2 E8 while it reports it
    // illegal, so the desktop's decoding loses the byte after it as well;
    // here that byte stays.
    EXPECT_EQ(TxtDecodeAnsiByTable("\xA2\xE8z", -1), U"\uFFFDz");
    EXPECT_EQ(TxtDecodeAnsiByTable("\xB5\xB8\xC0\xBD", -1), U"돋음");
    EXPECT_EQ(TxtDecodeAnsiByTable("\xB5\xB8\xC0\xBD", 3), U"돋\uFFFD");
    EXPECT_EQ(TxtDecodeAnsiByTable(nullptr, -1), U"");
    EXPECT_EQ(TxtDecodeAnsiByTable("a\0b", 3), std::u32string(U"a\0b", 3));
}

}  // namespace
