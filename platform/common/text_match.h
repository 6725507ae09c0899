// Layer-internal: which font file a request for a face names. On the desktop
// fontconfig answers; in the browser, the fonts the page provides.
#pragma once

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

struct TxtMatch {
    std::string sFile;
    int nIndex = 0;        // face index within the file
    bool bBold = false;    // the face is semibold or heavier
    bool bItalic = false;  // the face is slanted
};

// The face closest to the request: sFamily by name where a font carries it,
// else one covering pszLang (e.g. "ko"; null: "en", never the locale's),
// nearest in weight (700 and above is bold) and slant. False when there is
// no font at all.
bool TxtMatchFont(const std::u32string& sFamily, int nWeight, bool bItalic, const char* pszLang, TxtMatch* pMatch);

// The layer's one FreeType library.
FT_Library TxtFreeType();
