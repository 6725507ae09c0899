// Writes a fonts.conf that lets fontconfig see only the pinned font files.
#include "fonts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <fontconfig/fontconfig.h>

#include "scratch_dir.h"

namespace {

std::string g_sPinnedDir;  // the configurations and fontconfig's cache, until the process ends
int g_nConfigs = 0;

[[noreturn]] void FailPinning(const std::string& sWhat)
{
    std::fprintf(stderr, "PinTestFonts: %s\n", sWhat.c_str());
    std::abort();
}

// The family fontconfig reads from a file, for the fallback alias.
std::string FamilyOf(const std::string& sFile)
{
    std::string sFamily;
    int nCount = 0;
    FcPattern* pPattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(sFile.c_str()), 0, nullptr, &nCount);
    FcChar8* psz = nullptr;
    if (pPattern != nullptr && FcPatternGetString(pPattern, FC_FAMILY, 0, &psz) == FcResultMatch)
        sFamily = reinterpret_cast<const char*>(psz);
    if (pPattern != nullptr)
        FcPatternDestroy(pPattern);
    return sFamily;
}

std::string XmlEscaped(const std::string& s)
{
    std::string sOut;
    for (char ch : s) {
        switch (ch) {
        case '&': sOut += "&amp;"; break;
        case '<': sOut += "&lt;"; break;
        case '>': sOut += "&gt;"; break;
        default: sOut.push_back(ch);
        }
    }
    return sOut;
}

}  // namespace

void PinTestFontFiles(const std::vector<std::string>& asFiles)
{
    if (asFiles.empty())
        FailPinning("no font files to pin");
    for (const std::string& sFile : asFiles)
        if (!std::filesystem::is_regular_file(sFile))
            FailPinning(sFile + " is missing (see tools/debian-packages.txt)");

    if (g_sPinnedDir.empty()) {
        static const ScratchDir s_dir("fonts");
        if (!s_dir.Ok())
            FailPinning("cannot make a temporary directory");
        g_sPinnedDir = s_dir.Path().string();
    }
    const std::string sConf = g_sPinnedDir + "/fonts-" + std::to_string(++g_nConfigs) + ".conf";

    std::set<std::string> dirs;
    for (const std::string& sFile : asFiles)
        dirs.insert(std::filesystem::path(sFile).parent_path().string());

    // Whole folders are scanned, then every file in them but the pinned ones
    // is rejected. The fallback family is appended weakly, so a requested
    // language still outranks it while the caller's own family does not.
    std::string sText = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const std::string& sDir : dirs)
        sText += "  <dir>" + XmlEscaped(sDir) + "</dir>\n";
    sText += "  <cachedir>" + XmlEscaped(g_sPinnedDir) + "/cache</cachedir>\n  <selectfont>\n    <rejectfont>\n";
    for (const std::string& sDir : dirs)
        sText += "      <glob>" + XmlEscaped(sDir) + "/*</glob>\n";
    sText += "    </rejectfont>\n    <acceptfont>\n";
    for (const std::string& sFile : asFiles)
        sText += "      <glob>" + XmlEscaped(sFile) + "</glob>\n";
    sText += "    </acceptfont>\n  </selectfont>\n"
             "  <match target=\"pattern\">\n"
             "    <edit name=\"family\" mode=\"append_last\" binding=\"weak\"><string>sans-serif</string></edit>\n"
             "  </match>\n"
             "  <alias binding=\"weak\">\n    <family>sans-serif</family>\n    <prefer>";
    std::set<std::string> families;
    for (const std::string& sFile : asFiles) {
        const std::string sFamily = FamilyOf(sFile);
        if (!sFamily.empty() && families.insert(sFamily).second)
            sText += "<family>" + XmlEscaped(sFamily) + "</family>";
    }
    sText += "</prefer>\n  </alias>\n</fontconfig>\n";

    std::FILE* pFile = std::fopen(sConf.c_str(), "w");
    if (pFile == nullptr)
        FailPinning("cannot write " + sConf);
    const bool bWritten = std::fputs(sText.c_str(), pFile) >= 0;
    if (std::fclose(pFile) != 0 || !bWritten)
        FailPinning("cannot write " + sConf);
    setenv("FONTCONFIG_FILE", sConf.c_str(), 1);

    FcConfig* pConfig = FcInitLoadConfigAndFonts();
    if (pConfig == nullptr)
        FailPinning("fontconfig rejected " + sConf);
    if (FcConfigSetCurrent(pConfig) != FcTrue)
        FailPinning("fontconfig would not take " + sConf);
    FcConfigDestroy(pConfig);  // the current configuration keeps its own reference
}

void PinTestFonts(bool bWithKorean)
{
    const std::string sDejaVu = TEST_FONTS_DEJAVU_DIR;
    std::vector<std::string> asFiles = {
        sDejaVu + "/DejaVuSans.ttf",      sDejaVu + "/DejaVuSans-Bold.ttf",  sDejaVu + "/DejaVuSansMono.ttf",
        sDejaVu + "/DejaVuSansMono-Bold.ttf", sDejaVu + "/DejaVuSerif.ttf", sDejaVu + "/DejaVuSerif-Bold.ttf",
    };
    if (bWithKorean) {
        const std::string sNanum = TEST_FONTS_NANUM_DIR;
        asFiles.push_back(sNanum + "/NanumGothic.ttf");
        asFiles.push_back(sNanum + "/NanumGothicBold.ttf");
    }
    PinTestFontFiles(asFiles);
}
