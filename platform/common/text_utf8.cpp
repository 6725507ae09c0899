// UTF-32 to UTF-8, for SDL's window titles, fontconfig's family names and the console.
#include "text.h"

std::string TxtUtf8(const std::u32string& s)
{
    std::string sOut;
    sOut.reserve(s.size());
    for (char32_t ch : s) {
        // Surrogates and values beyond Unicode have no UTF-8 form.
        if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
            ch = 0xFFFD;
        if (ch < 0x80) {
            sOut += static_cast<char>(ch);
        } else if (ch < 0x800) {
            sOut += static_cast<char>(0xC0 | (ch >> 6));
            sOut += static_cast<char>(0x80 | (ch & 0x3F));
        } else if (ch < 0x10000) {
            sOut += static_cast<char>(0xE0 | (ch >> 12));
            sOut += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            sOut += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            sOut += static_cast<char>(0xF0 | (ch >> 18));
            sOut += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
            sOut += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            sOut += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return sOut;
}
