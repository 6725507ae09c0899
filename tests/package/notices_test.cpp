// The notices each artefact carries against what it is made of: every piece
// of the toolchain linked into the Windows program (its link map) and every
// library built into the page is named, and both hold the project's licence.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "package_files.h"

namespace fs = std::filesystem;

namespace {

const std::string& License()
{
    static const std::string s_sLicense = pk::ReadFile(BW_SOURCE_DIR "/LICENSE");
    return s_sLicense;
}

TEST(Notices, EachHoldsTheProjectsLicence)
{
    ASSERT_NE(License().find("MIT License"), std::string::npos);
    for (const char* pszNotices : {"windows.txt", "web.txt"})
        EXPECT_NE(pk::ReadFile(fs::path(BW_NOTICES_DIR) / pszNotices).find(License()), std::string::npos)
            << pszNotices << " does not hold LICENSE as it stands";
}

// The map lists each archive member the linker took and each object it
// loaded; those of the toolchain (absolute paths, where the project's own
// libraries are relative to the build) must be named.
TEST(Notices, WindowsNamesEveryPieceOfTheToolchainLinkedIn)
{
    PK_REQUIRE_FILE(BW_WINDOWS_MAP);
    const std::string sNotices = pk::ReadFile(BW_NOTICES_DIR "/windows.txt");
    std::istringstream map(pk::ReadFile(BW_WINDOWS_MAP));
    const std::regex member(R"(^(\S+\.a)\(.*\)$)"), object(R"(^LOAD (\S+\.o)$)");
    std::set<std::string> linked;
    std::string sLine;
    while (std::getline(map, sLine)) {
        std::smatch match;
        if ((std::regex_match(sLine, match, member) || std::regex_match(sLine, match, object)) &&
            fs::path(match[1].str()).is_absolute())
            linked.insert(fs::path(match[1].str()).filename().string());
    }
    ASSERT_TRUE(linked.count("crt2.o")) << "the link map lists no start-up code: has its format changed?";
    for (const std::string& sPiece : linked)
        EXPECT_NE(sNotices.find(sPiece), std::string::npos)
            << sPiece << " is linked into brindlewick.exe, and notices/windows.txt does not name it";
}

// tools/web/sources.txt lists the libraries built into the page, each by its
// Debian source package; the name each goes by in the notices.
TEST(Notices, WebNamesEveryLibraryOfThePageAndItsFonts)
{
    const std::map<std::string, std::string> named = {{"zlib", "5. zlib"},
                                                      {"libpng1.6", "4. libpng"},
                                                      {"libjpeg-turbo", "6. libjpeg-turbo"},
                                                      {"freetype", "3. FreeType"},
                                                      {"libsdl2", "2. SDL 2"}};
    const std::string sNotices = pk::ReadFile(BW_NOTICES_DIR "/web.txt");
    std::istringstream sources(pk::ReadFile(BW_SOURCE_DIR "/tools/web/sources.txt"));
    std::string sLine;
    int nLibraries = 0;
    while (std::getline(sources, sLine)) {
        std::istringstream words(sLine);
        std::string sPackage;
        if (!(words >> sPackage) || sPackage[0] == '#')
            continue;
        ++nLibraries;
        const auto it = named.find(sPackage);
        ASSERT_NE(it, named.end()) << sPackage << " is built into the page: give it a section in notices/web.txt";
        EXPECT_NE(sNotices.find(it->second), std::string::npos) << it->second;
    }
    EXPECT_EQ(nLibraries, static_cast<int>(named.size()));
    for (const char* pszSection : {"7. Emscripten's runtime", "8. DejaVu Sans Bold", "9. NanumGothic",
                                   "SIL OPEN FONT LICENSE", "The FreeType Project LICENSE", "LLVM Exceptions"})
        EXPECT_NE(sNotices.find(pszSection), std::string::npos) << pszSection;

    // The page carries them beside itself.
    if (!fs::exists(BW_WEB_SITE_DIR "/index.html"))
        SKIP_OR_FAIL("the page is not built: run `make web`");
    EXPECT_TRUE(pk::ReadFile(BW_WEB_SITE_DIR "/NOTICES.txt") == sNotices)
        << "the page's NOTICES.txt is not notices/web.txt";
}

}  // namespace
