// Font matching through fontconfig, as the desktop's other programs see their fonts.
#include <fontconfig/fontconfig.h>

#include <future>
#include <new>
#include <system_error>

#include "text.h"
#include "text_match.h"

namespace {

// Fontconfig's set-up (its configuration files and font caches, several
// milliseconds) when TxtPrepare started it on a thread of its own.
std::future<bool> g_prepared;

bool TxtFontconfig()
{
    static const bool s_bReady = g_prepared.valid() ? g_prepared.get() : FcInit() == FcTrue;
    return s_bReady;
}

}  // namespace

void TxtPrepare()
{
    if (g_prepared.valid())
        return;
    try {
        g_prepared = std::async(std::launch::async, [] { return FcInit() == FcTrue; });
    } catch (const std::system_error&) {
        // No threads here: the first font lookup sets fontconfig up itself.
    }
}

bool TxtMatchFont(const std::u32string& sFamily, int nWeight, bool bItalic, const char* pszLang, TxtMatch* pMatch)
{
    if (!TxtFontconfig())
        return false;
    const std::string sUtf8 = TxtUtf8(sFamily);
    FcPattern* pPattern = FcPatternCreate();
    if (pPattern == nullptr)
        return false;
    if (!sUtf8.empty())
        FcPatternAddString(pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(sUtf8.c_str()));
    FcPatternAddInteger(pPattern, FC_WEIGHT, nWeight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pPattern, FC_SLANT, bItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pPattern, FC_SCALABLE, FcTrue);  // bitmap-only faces cannot take every size
    // Always a language of our own: without one fontconfig takes the
    // locale's (LANG, LC_*), and a Korean desktop would draw Latin text in a
    // Korean face. With one, the locale's is only added after it, weakly.
    const char* pszCovered = pszLang != nullptr && *pszLang != '\0' ? pszLang : "en";
    FcPatternAddString(pPattern, FC_LANG, reinterpret_cast<const FcChar8*>(pszCovered));
    FcConfigSubstitute(nullptr, pPattern, FcMatchPattern);
    FcDefaultSubstitute(pPattern);

    FcResult result = FcResultNoMatch;
    FcPattern* pFound = FcFontMatch(nullptr, pPattern, &result);
    FcPatternDestroy(pPattern);
    if (pFound == nullptr)
        return false;

    FcChar8* pszFile = nullptr;
    bool bOk = FcPatternGetString(pFound, FC_FILE, 0, &pszFile) == FcResultMatch && pszFile != nullptr;
    if (bOk) {
        try {
            pMatch->sFile = reinterpret_cast<const char*>(pszFile);
        } catch (const std::bad_alloc&) {
            FcPatternDestroy(pFound);
            throw;
        }
        if (FcPatternGetInteger(pFound, FC_INDEX, 0, &pMatch->nIndex) != FcResultMatch)
            pMatch->nIndex = 0;
        int nFoundWeight = FC_WEIGHT_REGULAR, nFoundSlant = FC_SLANT_ROMAN;
        FcPatternGetInteger(pFound, FC_WEIGHT, 0, &nFoundWeight);
        FcPatternGetInteger(pFound, FC_SLANT, 0, &nFoundSlant);
        // Semibold and heavier count as bold faces.
        pMatch->bBold = nFoundWeight >= FC_WEIGHT_DEMIBOLD;
        pMatch->bItalic = nFoundSlant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(pFound);
    return bOk;
}
