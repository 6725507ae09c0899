// Code page 949 to UTF-32 through glibc's iconv.
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "text.h"

namespace {

constexpr char32_t TXT_REPLACEMENT = 0xFFFD;

// Opened once and kept: the layer decodes on its one UI thread only.
iconv_t TxtAnsiConverter()
{
    static const iconv_t s_cd = iconv_open("UTF-32LE", "CP949");
    return s_cd;
}

bool TxtIsLeadByte(unsigned char by)
{
    return by >= 0x81 && by <= 0xFE;
}

bool TxtIsTrailByte(unsigned char by)
{
    return (by >= 0x41 && by <= 0x5A) || (by >= 0x61 && by <= 0x7A) || (by >= 0x81 && by <= 0xFE);
}

void TxtAppendUtf32Le(std::u32string& sOut, const unsigned char* pBytes, std::size_t cb)
{
    for (std::size_t i = 0; i + 4 <= cb; i += 4)
        sOut.push_back(static_cast<char32_t>(pBytes[i]) | (static_cast<char32_t>(pBytes[i + 1]) << 8) |
                       (static_cast<char32_t>(pBytes[i + 2]) << 16) | (static_cast<char32_t>(pBytes[i + 3]) << 24));
}

}  // namespace

std::u32string TxtDecodeAnsi(const char* pszText, int nLength)
{
    std::u32string sOut;
    if (pszText == nullptr)
        return sOut;
    std::size_t cbLeft = nLength < 0 ? std::strlen(pszText) : static_cast<std::size_t>(nLength);
    const iconv_t cd = TxtAnsiConverter();
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: ASCII still reads right, the rest is unknown.
        for (std::size_t i = 0; i < cbLeft; i++) {
            const unsigned char by = static_cast<unsigned char>(pszText[i]);
            sOut.push_back(by < 0x80 ? by : TXT_REPLACEMENT);
        }
        return sOut;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    sOut.reserve(cbLeft);
    char* pIn = const_cast<char*>(pszText);  // iconv's prototype is not const-correct
    unsigned char abyOut[256];
    while (cbLeft > 0) {
        char* pOut = reinterpret_cast<char*>(abyOut);
        std::size_t cbOut = sizeof abyOut;
        const std::size_t nResult = iconv(cd, &pIn, &cbLeft, &pOut, &cbOut);
        const int nErr = errno;
        TxtAppendUtf32Le(sOut, abyOut, sizeof abyOut - cbOut);
        if (nResult != static_cast<std::size_t>(-1))
            break;
        if (nErr == E2BIG)
            continue;
        if (nErr == EINVAL) {  // a lead byte cut off by the end of the text
            sOut.push_back(TXT_REPLACEMENT);
            break;
        }
        // EILSEQ: a well-formed but unmapped pair is one character; otherwise
        // only the bad byte goes, so a following ASCII byte still decodes.
        // glibc reports the pair A2 E8 having already taken it in, so at the
        // end of the text nothing may be left to skip.
        if (cbLeft == 0) {
            sOut.push_back(TXT_REPLACEMENT);
            break;
        }
        const unsigned char byFirst = static_cast<unsigned char>(pIn[0]);
        const std::size_t cbSkip =
            (cbLeft >= 2 && TxtIsLeadByte(byFirst) && TxtIsTrailByte(static_cast<unsigned char>(pIn[1]))) ? 2 : 1;
        sOut.push_back(TXT_REPLACEMENT);
        pIn += cbSkip;
        cbLeft -= cbSkip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return sOut;
}
