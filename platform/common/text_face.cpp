// Font faces rasterised with FreeType, from the file the matcher names.
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "text.h"
#include "text_match.h"

#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_DRIVER_H
#include FT_MODULE_H

// Created on first use and never freed: a face that outlives a static library
// object would otherwise be released into a dead library at exit.
FT_Library TxtFreeType()
{
    static FT_Library s_library = [] {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return static_cast<FT_Library>(nullptr);
        // Full bytecode hinting on both axes: at 10 to 12 pixels, bold, it
        // snaps stems and bars to whole pixels, where the newer interpreter's
        // vertical-only hinting leaves grey fringes beside every stem. Without
        // it (a FreeType built without this interpreter) the default stands.
        FT_UInt nInterpreter = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(library, "truetype", "interpreter-version", &nInterpreter);
        return library;
    }();
    return s_library;
}

namespace {

// Hinted outlines (the native hinter, or the auto-hinter for faces without
// one) and 8-bit antialiased coverage.
constexpr FT_Int32 TXT_LOAD_FLAGS = FT_LOAD_TARGET_NORMAL;

class TxtFreeTypeFace final : public TxtFace {
public:
    TxtFreeTypeFace(FT_Face face, std::string sFile, int nAscent, int nDescent, bool bEmbolden, bool bOblique)
        : m_face(face), m_sFile(std::move(sFile)), m_nAscent(nAscent), m_nDescent(nDescent),
          m_bEmbolden(bEmbolden), m_bOblique(bOblique)
    {
    }
    ~TxtFreeTypeFace() override { FT_Done_Face(m_face); }
    TxtFreeTypeFace(const TxtFreeTypeFace&) = delete;
    TxtFreeTypeFace& operator=(const TxtFreeTypeFace&) = delete;

    int Ascent() const override { return m_nAscent; }
    int Descent() const override { return m_nDescent; }
    std::string FilePath() const override { return m_sFile; }
    int RasterisedCount() const override { return m_nRasterised; }
    bool SyntheticBold() const override { return m_bEmbolden; }
    bool SyntheticItalic() const override { return m_bOblique; }

    const TxtGlyph& Glyph(char32_t ch) override
    {
        const auto it = m_mapGlyphs.find(ch);
        if (it != m_mapGlyphs.end())
            return it->second.glyph;
        // Cached only once whole: a glyph that found no memory is tried again.
        Entry entry;
        Rasterise(ch, &entry);
        Entry& cached = m_mapGlyphs.emplace(ch, std::move(entry)).first->second;
        if (!cached.abyCoverage.empty())
            cached.glyph.pCoverage = cached.abyCoverage.data();
        m_nRasterised++;
        return cached.glyph;
    }

private:
    struct Entry {
        TxtGlyph glyph;
        std::vector<std::uint8_t> abyCoverage;
    };

    void Rasterise(char32_t ch, Entry* pEntry)
    {
        // Index 0 when the face lacks the character: its missing-glyph box.
        const FT_UInt nIndex = FT_Get_Char_Index(m_face, ch);
        if (FT_Load_Glyph(m_face, nIndex, TXT_LOAD_FLAGS) != 0)
            return;
        FT_GlyphSlot slot = m_face->glyph;
        if (m_bOblique)
            FT_GlyphSlot_Oblique(slot);
        if (m_bEmbolden)
            FT_GlyphSlot_Embolden(slot);
        TxtGlyph& glyph = pEntry->glyph;
        glyph.nAdvance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0 ||
            bitmap.buffer == nullptr)
            return;
        glyph.nLeft = slot->bitmap_left;
        glyph.nTop = -slot->bitmap_top;
        glyph.nWidth = static_cast<int>(bitmap.width);
        glyph.nHeight = static_cast<int>(bitmap.rows);
        glyph.nPitch = glyph.nWidth;
        pEntry->abyCoverage.assign(static_cast<std::size_t>(glyph.nWidth) * static_cast<std::size_t>(glyph.nHeight) +
                                    TXT_COVERAGE_SLACK,
                                0);
        // FreeType may pad rows or store them bottom-up; keep ours tight and top-down.
        const int nSrcPitch = bitmap.pitch;
        const std::uint8_t* pRow0 = nSrcPitch >= 0 ? bitmap.buffer
                                                   : bitmap.buffer + static_cast<std::ptrdiff_t>(-nSrcPitch) *
                                                                         (glyph.nHeight - 1);
        for (int y = 0; y < glyph.nHeight; y++)
            std::memcpy(&pEntry->abyCoverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.nPitch)],
                        pRow0 + static_cast<std::ptrdiff_t>(y) * nSrcPitch, static_cast<std::size_t>(glyph.nWidth));
    }

    FT_Face m_face;
    std::string m_sFile;
    int m_nAscent;
    int m_nDescent;
    bool m_bEmbolden;
    bool m_bOblique;
    int m_nRasterised = 0;
    // Nodes never move, so references handed out stay valid for the face's life.
    std::unordered_map<char32_t, Entry> m_mapGlyphs;
};

}  // namespace

std::unique_ptr<TxtFace> TxtFace::Create(const std::u32string& sFamily, int nCellHeight, int nWeight, bool bItalic,
                                         const char* pszLang)
{
    if (nCellHeight == 0)
        nCellHeight = 12;  // zero asks for a default size; ours is the program's one
    TxtMatch match;
    if (!TxtMatchFont(sFamily, nWeight, bItalic, pszLang, &match))
        return nullptr;
    FT_Library library = TxtFreeType();
    if (library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, match.sFile.c_str(), match.nIndex, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }

    // The cell is usWinAscent + usWinDescent, as the platform's mapper reads a
    // positive height; hhea when the face has no usable OS/2 table.
    long nUnitsAscent = 0;
    long nUnitsDescent = 0;
    const auto* pOs2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (pOs2 != nullptr && pOs2->version != 0xFFFF && pOs2->usWinAscent + pOs2->usWinDescent > 0) {
        nUnitsAscent = pOs2->usWinAscent;
        nUnitsDescent = pOs2->usWinDescent;
    } else {
        nUnitsAscent = face->ascender;
        nUnitsDescent = -face->descender;
    }
    if (nUnitsAscent + nUnitsDescent <= 0) {
        nUnitsAscent = face->units_per_EM;
        nUnitsDescent = 0;
    }
    const double dUnitsCell = static_cast<double>(nUnitsAscent + nUnitsDescent);
    const double dEm = face->units_per_EM;

    // The em is a whole number of pixels, as the platform's mapper makes it
    // (its em is the cell less the internal leading, both integers), so
    // bytecode hinting sees a size it was tuned for; the cell itself is split
    // into ascent and descent in the face's own proportion.
    int nPpem = 0;
    int nAscent = 0;
    int nDescent = 0;
    if (nCellHeight > 0) {
        nPpem = static_cast<int>(std::lround(nCellHeight * dEm / dUnitsCell));
        nAscent = static_cast<int>(std::lround(nCellHeight * nUnitsAscent / dUnitsCell));
        nDescent = nCellHeight - nAscent;
    } else {
        nPpem = -nCellHeight;
        nAscent = static_cast<int>(std::lround(nUnitsAscent * nPpem / dEm));
        nDescent = static_cast<int>(std::lround(nUnitsDescent * nPpem / dEm));
    }
    if (nPpem < 1)
        nPpem = 1;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(nPpem)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }

    // Only a face that is not bold already is thickened, only an upright one slanted.
    const bool bEmbolden = nWeight >= 700 && !match.bBold;
    const bool bOblique = bItalic && !match.bItalic;
    try {
        return std::make_unique<TxtFreeTypeFace>(face, match.sFile, nAscent, nDescent, bEmbolden, bOblique);
    } catch (const std::bad_alloc&) {
        FT_Done_Face(face);
        throw;
    }
}
