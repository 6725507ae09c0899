// The zips in dist/: the portable Windows one, one folder with the program,
// its pictures and its notices, the program stripped, with its icon, version
// and manifest; and the site's, one folder with what the web build serves.
#include <gtest/gtest.h>

#include <fstream>

#include "package_files.h"

namespace fs = std::filesystem;

namespace {

struct WindowsZipFile {
    static constexpr const char* PATH = BW_ZIP_PATH;
    static constexpr const char* SCRATCH = "zip";
    static std::vector<std::string> Unpack(const fs::path&) { return {"cmake", "-E", "tar", "xf", BW_ZIP_PATH}; }
};

class WindowsZip : public pk::UnpackedTest<WindowsZipFile> {
protected:
    static fs::path Folder() { return Dir() / "Brindlewick"; }
    static fs::path Exe() { return Folder() / "brindlewick.exe"; }

    // One resource of the program, as wrestool (icoutils) extracts it.
    static pk::Output Resource(const std::string& sType, bool bRaw)
    {
        std::vector<std::string> argv = {"wrestool", "-x", "--type=" + sType, Exe().string()};
        if (bRaw)
            argv.insert(argv.begin() + 2, "--raw");
        return pk::Capture(argv);
    }
};

TEST_F(WindowsZip, OneFolderWithTheProgramItsPicturesAndNotices)
{
    EXPECT_EQ(pk::FilesUnder(Dir()), (std::set<std::string>{"Brindlewick/brindlewick.exe", "Brindlewick/background.jpg",
                                                            "Brindlewick/lamp.png", "Brindlewick/NOTICES.txt"}));
    for (const char* pszPicture : {"background.jpg", "lamp.png"})
        EXPECT_TRUE(pk::ReadFile(Folder() / pszPicture) == pk::ReadFile(fs::path(BW_ASSETS_DIR) / pszPicture))
            << pszPicture << " differs from the game's own";
    EXPECT_TRUE(pk::ReadFile(Folder() / "NOTICES.txt") == pk::ReadFile(BW_NOTICES_DIR "/windows.txt"));
    const std::string sExe = pk::ReadFile(Exe());
    EXPECT_EQ(sExe.substr(0, 2), "MZ");
    EXPECT_TRUE(pk::PeIsStripped(sExe)) << "the program still carries its symbols";
}

TEST_F(WindowsZip, ProgramCarriesItsIconVersionAndManifest)
{
    if (!fs::exists("/usr/bin/wrestool"))
        SKIP_OR_FAIL("wrestool is not installed (package icoutils)");

    // The icon group put back together is the game's own .ico, size for size.
    const pk::ScratchDir dir("icon");
    const pk::Output icon = Resource("group_icon", false);
    ASSERT_EQ(icon.nExit, 0) << icon.text;
    std::ofstream(dir.Path() / "exe.ico", std::ios::binary) << icon.text;
    const pk::Output fromExe = pk::Capture({"icotool", "-l", (dir.Path() / "exe.ico").string()});
    const pk::Output fromAssets = pk::Capture({"icotool", "-l", BW_ASSETS_DIR "/icons/brindlewick.ico"});
    EXPECT_EQ(fromExe.nExit, 0) << fromExe.text;
    EXPECT_EQ(fromExe.text, fromAssets.text);
    EXPECT_NE(fromExe.text.find("--width=256"), std::string::npos) << fromExe.text;

    // The one version, in the fixed part Explorer reads and in the strings.
    const pk::Output version = Resource("version", true);
    ASSERT_EQ(version.nExit, 0) << version.text;
    pk::VersionInfo info;
    ASSERT_TRUE(pk::ReadVersionInfo(version.text, &info)) << "the version resource does not parse";
    EXPECT_EQ(info.sFileVersion, BW_VERSION ".0");
    EXPECT_EQ(info.sProductVersion, BW_VERSION ".0");
    for (const auto& [sKey, sValue] : std::map<std::string, std::string>{{"FileVersion", BW_VERSION},
                                                                         {"ProductVersion", BW_VERSION},
                                                                         {"ProductName", "Brindlewick"},
                                                                         {"OriginalFilename", "brindlewick.exe"}})
        EXPECT_EQ(info.strings[sKey], sValue) << sKey;
    EXPECT_NE(info.strings["LegalCopyright"].find("Brindlewick developers"), std::string::npos);

    // The manifest the loader reads (type 24, id 1): no elevation, the
    // supported Windows versions, and no DPI awareness claimed.
    const pk::Output manifest = pk::Capture({"wrestool", "-x", "--raw", "--type=24", "--name=1", Exe().string()});
    ASSERT_EQ(manifest.nExit, 0) << manifest.text;
    EXPECT_NE(manifest.text.find("level=\"asInvoker\""), std::string::npos) << manifest.text;
    for (const char* pszWindows : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                                   "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                                   "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        EXPECT_NE(manifest.text.find(std::string("<supportedOS Id=\"{") + pszWindows + "}\"/>"), std::string::npos)
            << pszWindows;
    EXPECT_EQ(manifest.text.find("dpiAware>true"), std::string::npos);
    EXPECT_EQ(manifest.text.find("dpiAwareness"), std::string::npos);
}

}  // namespace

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

// The same files make the same zip, whenever they were written, and the
// source date dates its entries.
TEST(WebZip, TheSameFilesMakeTheSameBytes)
{
    PK_REQUIRE_FILE(BW_WEB_ZIP_PATH);
    const pk::ScratchDir dir("webzip-again");
    std::error_code ec;
    fs::copy(BW_WEB_SITE_DIR, dir.Path() / "site", fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto zip = [&](const std::string& sName, const char* pszEpoch) {
        const pk::Output out = pk::Capture({"/usr/bin/python3", BW_ZIP_TREE_PY, "--epoch", pszEpoch,
                                            (dir.Path() / sName).string(), (dir.Path() / "site").string()});
        EXPECT_EQ(out.nExit, 0) << out.text;
        return pk::ReadFile(dir.Path() / sName);
    };
    const std::string sFirst = zip("a.zip", "1700000000");
    fs::last_write_time(dir.Path() / "site/index.html", fs::file_time_type::clock::now() - std::chrono::hours(30), ec);
    EXPECT_TRUE(zip("b.zip", "1700000000") == sFirst);
    EXPECT_FALSE(zip("c.zip", "1800000000") == sFirst);
}
