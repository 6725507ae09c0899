// Code page 949 to UTF-32 in the browser, from the desktop's own table: the
// browser's iconv would bring every other CJK code page's tables along,
// most of the module's data. Decodes as text_decode.cpp does through
// glibc's iconv, the bad bytes included.
#include <cstdint>
#include <cstring>

#include "text.h"

namespace {

#include "cp949_table.inc"  // TXT_CP949, written by the build (tools/web/cp949_table.py)

constexpr char32_t TXT_REPLACEMENT = 0xFFFD;

bool TxtIsTrailByte(unsigned char by)
{
    return (by >= 0x41 && by <= 0x5A) || (by >= 0x61 && by <= 0x7A) || (by >= 0x81 && by <= 0xFE);
}

}  // namespace

std::u32string TxtDecodeAnsi(const char* pszText, int nLength)
{
    std::u32string sOut;
    if (pszText == nullptr)
        return sOut;
    const std::size_t cb = nLength < 0 ? std::strlen(pszText) : static_cast<std::size_t>(nLength);
    const auto* pb = reinterpret_cast<const unsigned char*>(pszText);
    sOut.reserve(cb);
    for (std::size_t i = 0; i < cb;) {
        const unsigned char by = pb[i];
        if (by < 0x80) {
            sOut.push_back(by);
            i++;
            continue;
        }
        if (by < 0x81 || by > 0xFE || i + 1 == cb) {  // no lead byte, or one cut off by the end of the text
            sOut.push_back(TXT_REPLACEMENT);
            i++;
            continue;
        }
        // A well-formed but unmapped pair is one character; otherwise only the
        // bad byte goes, so a following ASCII byte still decodes.
        const unsigned char bySecond = pb[i + 1];
        const char32_t ch = bySecond >= 0x41 && bySecond <= 0xFE ? TXT_CP949[by - 0x81][bySecond - 0x41] : 0;
        sOut.push_back(ch != 0 ? ch : TXT_REPLACEMENT);
        i += ch != 0 || TxtIsTrailByte(bySecond) ? 2 : 1;
    }
    return sOut;
}
