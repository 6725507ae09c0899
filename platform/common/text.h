// Layer-internal text services shared by the D3DX font and the Win32 windows and
// message box: the ANSI code page, UTF-8, font matching and glyph rasterisation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The layer's ANSI code page is 949. Decodes narrow text to UTF-32; bytes that
// do not decode become U+FFFD. nLength < 0 means zero-terminated.
std::u32string TxtDecodeAnsi(const char* pszText, int nLength = -1);

// Encodes UTF-32 as UTF-8; what has no UTF-8 form becomes U+FFFD.
std::string TxtUtf8(const std::u32string& s);

// Starts the font matcher's set-up (fontconfig's, on a thread of its own), so
// that the first font lookup finds it done. For a process's start, before
// anything else uses fontconfig (or sets its environment); later lookups wait
// for it. The browser's matcher has nothing to start.
void TxtPrepare();

constexpr int TXT_COVERAGE_SLACK = 8;

// One rasterised glyph: an 8-bit coverage bitmap placed relative to the pen
// position on the baseline (x grows right, y grows down).
struct TxtGlyph {
    int nLeft = 0;  // bitmap's left edge from the pen
    int nTop = 0;   // bitmap's top edge from the baseline (negative: above it)
    int nWidth = 0;
    int nHeight = 0;
    int nPitch = 0;    // bytes per bitmap row
    int nAdvance = 0;  // pen advance in whole pixels
    // nHeight rows of nPitch bytes, then TXT_COVERAGE_SLACK zero bytes, so that
    // a vector load from any row may run past its end; null when empty.
    const std::uint8_t* pCoverage = nullptr;
};

// A font face at one pixel size, with its glyph cache: each code point is
// rasterised once, on first use, and kept for the face's life.
class TxtFace {
public:
    // Matches the face (text_match.h) as the platform's font mapper would:
    // nCellHeight > 0 is the character cell (ascent + descent) in pixels,
    // nCellHeight < 0 the em height; nWeight 700 and above asks for bold
    // (synthetic emboldening only when no bold face exists). Falls back to the
    // nearest face when no font carries the name. pszLang (e.g. "ko") asks
    // for a face that covers that language; null asks for English, whatever
    // the locale. Null on failure.
    static std::unique_ptr<TxtFace> Create(const std::u32string& sFamily, int nCellHeight, int nWeight, bool bItalic,
                                           const char* pszLang = nullptr);
    virtual ~TxtFace() = default;

    virtual int Ascent() const = 0;   // pixels above the baseline in the cell
    virtual int Descent() const = 0;  // pixels below it
    virtual const TxtGlyph& Glyph(char32_t ch) = 0;
    virtual std::string FilePath() const = 0;  // the font file that was matched
    virtual int RasterisedCount() const = 0;   // glyphs rasterised so far; a cache hit adds none
    virtual bool SyntheticBold() const = 0;    // emboldened because the matched face is not bold
    virtual bool SyntheticItalic() const = 0;  // slanted because the matched face is upright
};
