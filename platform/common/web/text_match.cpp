// Font matching in the browser: among the fonts the page puts in /fonts, read
// once with FreeType. A page carries a few fonts chosen for the program, so a
// name, a language and a weight are enough to tell them apart.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "text.h"
#include "text_match.h"

#include FT_TRUETYPE_TABLES_H

namespace {

constexpr const char* TXT_FONT_DIR = "/fonts";

struct TxtPageFace {
    std::string sFamily;  // lower case
    TxtMatch match;
    bool bKorean = false;
};

std::string TxtLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Whether the face maps any Hangul syllable: the page's faces are cut down
// to the characters the program draws, so no fixed syllable need be there.
bool TxtHasHangul(FT_Face face)
{
    FT_UInt uGlyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &uGlyph); uGlyph != 0; c = FT_Get_Next_Char(face, c, &uGlyph))
        if (c >= 0xAC00 && c <= 0xD7A3)
            return true;
    return false;
}

void TxtAddFaces(FT_Library library, const std::string& sFile, std::vector<TxtPageFace>* pFaces)
{
    FT_Long nFaces = 1;
    for (FT_Long i = 0; i < nFaces; i++) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, sFile.c_str(), i, &face) != 0)
            return;
        nFaces = face->num_faces;
        if (FT_IS_SCALABLE(face) && face->family_name != nullptr) {
            TxtPageFace pageFace;
            pageFace.sFamily = TxtLower(face->family_name);
            pageFace.match.sFile = sFile;
            pageFace.match.nIndex = static_cast<int>(i);
            const auto* pOs2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            pageFace.match.bBold = pOs2 != nullptr && pOs2->version != 0xFFFF
                                       ? pOs2->usWeightClass >= 600
                                       : (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            pageFace.match.bItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            pageFace.bKorean = TxtHasHangul(face);
            pFaces->push_back(std::move(pageFace));
        }
        FT_Done_Face(face);
    }
}

const std::vector<TxtPageFace>& TxtPageFaces()
{
    static const std::vector<TxtPageFace> s_aFaces = [] {
        std::vector<TxtPageFace> aFaces;
        FT_Library library = TxtFreeType();
        std::error_code error;
        std::vector<std::string> aFiles;
        for (const auto& entry : std::filesystem::directory_iterator(TXT_FONT_DIR, error))
            if (entry.is_regular_file(error))
                aFiles.push_back(entry.path().string());
        std::sort(aFiles.begin(), aFiles.end());  // the same choice on every load of the page
        if (library != nullptr)
            for (const std::string& sFile : aFiles)
                TxtAddFaces(library, sFile, &aFaces);
        return aFaces;
    }();
    return s_aFaces;
}

}  // namespace

// The page's fonts are read on the first lookup; there is no thread to read them on before.
void TxtPrepare() {}

bool TxtMatchFont(const std::u32string& sFamily, int nWeight, bool bItalic, const char* pszLang, TxtMatch* pMatch)
{
    const std::string sWanted = TxtLower(TxtUtf8(sFamily));
    const bool bKorean = pszLang != nullptr && TxtLower(pszLang).rfind("ko", 0) == 0;
    const bool bBold = nWeight >= 700;
    // Lower is better: the name, then the language, then weight and slant.
    const TxtPageFace* pBest = nullptr;
    int nBestScore = 0;
    for (const TxtPageFace& face : TxtPageFaces()) {
        const int nScore = (face.sFamily == sWanted ? 0 : 8) + (bKorean && !face.bKorean ? 4 : 0) +
                           (face.match.bBold != bBold ? 2 : 0) + (face.match.bItalic != bItalic ? 1 : 0);
        if (pBest == nullptr || nScore < nBestScore) {
            pBest = &face;
            nBestScore = nScore;
        }
    }
    if (pBest == nullptr)
        return false;
    *pMatch = pBest->match;
    return true;
}
