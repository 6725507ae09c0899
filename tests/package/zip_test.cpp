// The zips in dist/: the portable Windows one, one folder with the program and
// its pictures, and the site's, one folder with what the web build serves.
#include <gtest/gtest.h>

#include "package_files.h"

namespace fs = std::filesystem;

TEST(WindowsZip, OneFolderWithTheProgramAndItsPictures)
{
    PK_REQUIRE_FILE(BW_ZIP_PATH);
    const pk::ScratchDir dir("zip");
    const pk::Output unzip = pk::Capture({"cmake", "-E", "tar", "xf", BW_ZIP_PATH}, {}, dir.Path().string());
    ASSERT_EQ(unzip.nExit, 0) << unzip.text;
    EXPECT_EQ(pk::FilesUnder(dir.Path()),
              (std::set<std::string>{"Brindlewick/brindlewick.exe", "Brindlewick/background.jpg", "Brindlewick/lamp.png"}));
    for (const char* pszPicture : {"background.jpg", "lamp.png"})
        EXPECT_TRUE(pk::ReadFile(dir.Path() / "Brindlewick" / pszPicture) ==
                    pk::ReadFile(fs::path(BW_ASSETS_DIR) / pszPicture))
            << pszPicture << " differs from the game's own";
    EXPECT_EQ(pk::ReadFile(dir.Path() / "Brindlewick/brindlewick.exe").substr(0, 2), "MZ");
}

TEST(WebZip, OneFolderWithTheSiteAsBuilt)
{
    PK_REQUIRE_FILE(BW_WEB_ZIP_PATH);
    const pk::ScratchDir dir("webzip");
    const pk::Output unzip = pk::Capture({"cmake", "-E", "tar", "xf", BW_WEB_ZIP_PATH}, {}, dir.Path().string());
    ASSERT_EQ(unzip.nExit, 0) << unzip.text;
    const fs::path folder = dir.Path() / ("brindlewick-" BW_VERSION "-web");
    const std::set<std::string> files = pk::FilesUnder(folder);
    EXPECT_EQ(pk::FilesUnder(dir.Path()).size(), files.size()) << "one folder and nothing beside it";
    EXPECT_EQ(files, pk::FilesUnder(BW_WEB_SITE_DIR));
    for (const std::string& sFile : files)
        EXPECT_TRUE(pk::ReadFile(folder / sFile) == pk::ReadFile(fs::path(BW_WEB_SITE_DIR) / sFile)) << sFile;
}

// The same files make the same zip, whenever they were written, and
// SOURCE_DATE_EPOCH dates its entries.
TEST(WebZip, TheSameFilesMakeTheSameBytes)
{
    PK_REQUIRE_FILE(BW_WEB_ZIP_PATH);
    const pk::ScratchDir dir("webzip-again");
    std::error_code ec;
    fs::copy(BW_WEB_SITE_DIR, dir.Path() / "site", fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto zip = [&](const std::string& sName, const char* pszEpoch) {
        const pk::Output out = pk::Capture({"/usr/bin/python3", BW_SITE_ZIP_PY, (dir.Path() / "site").string(),
                                            (dir.Path() / sName).string(), "web", "2026-12-18"},
                                           {{"SOURCE_DATE_EPOCH", pszEpoch}});
        EXPECT_EQ(out.nExit, 0) << out.text;
        return pk::ReadFile(dir.Path() / sName);
    };
    const std::string sFirst = zip("a.zip", "1700000000");
    fs::last_write_time(dir.Path() / "site/index.html", fs::file_time_type::clock::now() - std::chrono::hours(30), ec);
    EXPECT_TRUE(zip("b.zip", "1700000000") == sFirst);
    EXPECT_FALSE(zip("c.zip", "1800000000") == sFirst);
}
