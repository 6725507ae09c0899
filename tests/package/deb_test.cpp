// The .deb in dist/: lintian's verdict, its files, its desktop files, and the
// game started from it, unpacked (never installed) into a scratch folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "package_files.h"
#include "xwine.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int TOLERANCE = 6;

struct DebFile {
    static constexpr const char* PATH = BW_DEB_PATH;
    static constexpr const char* SCRATCH = "deb";
    static std::vector<std::string> Unpack(const fs::path& dir)
    {
        return {"dpkg-deb", "-x", BW_DEB_PATH, (dir / "root").string()};
    }
};

class DebPackage : public pk::UnpackedTest<DebFile> {
protected:
    static fs::path Root() { return Dir() / "root"; }
};

// Down to its lowest level, lintian names no missing hardening and no section
// a Debian package strips.
TEST_F(DebPackage, LintianFindsNoErrorNoWarningAndNoHardeningRemark)
{
    const pk::Output lintian = pk::Capture(
        {"lintian", "--fail-on", "error,warning", "--info", "--pedantic", "--allow-root", BW_DEB_PATH}, {}, "", 10min);
    EXPECT_EQ(lintian.nExit, 0) << lintian.text;
    for (const char* pszTag : {"hardening-", "binary-has-unneeded-section"})
        EXPECT_EQ(lintian.text.find(pszTag), std::string::npos) << lintian.text;
}

// What hardening-check finds in the packaged program, line by line: the
// checks lintian makes by name, and the stack protector besides.
TEST_F(DebPackage, ProgramIsHardened)
{
    const pk::Output check =
        pk::Capture({"hardening-check", (Root() / "usr/lib/games/brindlewick/brindlewick").string()});
    if (check.nExit == 127)
        SKIP_OR_FAIL("hardening-check (devscripts) is missing");
    for (const char* pszLine :
         {"Position Independent Executable: yes", "Stack protected: yes", "Fortify Source functions: yes",
          "Read-only relocations: yes", "Immediate binding: yes"})
        EXPECT_NE(check.text.find(pszLine), std::string::npos) << pszLine << " missing:\n" << check.text;
}

TEST_F(DebPackage, ControlNamesTheGameItsSectionAndRunTimeFonts)
{
    const pk::Output control = pk::Capture({"dpkg-deb", "--field", BW_DEB_PATH, "Package", "Version", "Section",
                                            "Architecture", "Depends", "Maintainer", "Homepage", "Description"});
    ASSERT_EQ(control.nExit, 0) << control.text;
    EXPECT_NE(control.text.find("Package: brindlewick\n"), std::string::npos) << control.text;
    EXPECT_NE(control.text.find("Version: " BW_VERSION "\n"), std::string::npos) << control.text;
    EXPECT_NE(control.text.find("Section: games\n"), std::string::npos) << control.text;
    // Read off the program's libraries, plus the fonts fontconfig is asked for.
    for (const char* pszDepends : {"libsdl2-2.0-0", "libfreetype6", "libfontconfig1", "libpng16-16", "libjpeg62-turbo",
                                   "libc6", "fonts-dejavu-core", "fonts-nanum"})
        EXPECT_NE(control.text.find(pszDepends), std::string::npos) << pszDepends << " missing:\n" << control.text;
    EXPECT_NE(control.text.find("Maintainer: "), std::string::npos);
    EXPECT_NE(control.text.find("Homepage: " BW_HOMEPAGE "\n"), std::string::npos) << control.text;
}

TEST_F(DebPackage, HoldsTheInstalledFilesAndDebiansCopyrightAndChangelog)
{
    // InstalledFiles() is relative to the prefix, which in the package is usr. Comparing whole
    // sets catches surplus files as well as absent ones.
    std::set<std::string> want;
    for (const std::string& sFile : pk::InstalledFiles())
        want.insert("usr/" + sFile);
    want.insert({"usr/share/doc/brindlewick/copyright", "usr/share/doc/brindlewick/changelog.gz"});
    EXPECT_EQ(pk::FilesUnder(Root()), want);

    for (const std::string& sFile : pk::FilesUnder(Root())) {
        struct stat st {};
        // lstat looks at a link itself rather than its target, so a symbolic link in the tree is
        // judged by its own mode.
        ASSERT_EQ(::lstat((Root() / sFile).c_str(), &st), 0) << sFile;
        // substr(4) cuts off "usr/", so that "usr/games/brindlewick" is looked up as
        // "games/brindlewick".
        const bool bProgram = pk::InstalledPrograms().count(sFile.substr(4)) != 0;
        // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so a
        // program with one of them set fails too.
        EXPECT_EQ(st.st_mode & 07777, bProgram ? 0755u : 0644u) << sFile;
    }
}

// The validators, and the entries' paths against the files beside them.
TEST_F(DebPackage, DesktopEntryAndMetainfoAreValidAndPointAtTheirFiles)
{
    const fs::path desktop = Root() / "usr/share/applications" / (BW_APP_ID ".desktop");
    const fs::path metainfo = Root() / "usr/share/metainfo" / (BW_APP_ID ".metainfo.xml");
    const pk::Output desktopCheck = pk::Capture({"desktop-file-validate", desktop.string()});
    EXPECT_EQ(desktopCheck.nExit, 0) << desktopCheck.text;
    EXPECT_EQ(desktopCheck.text, "") << "desktop-file-validate has remarks";
    const pk::Output metainfoCheck = pk::Capture({"appstreamcli", "validate", "--no-net", metainfo.string()});
    EXPECT_EQ(metainfoCheck.nExit, 0) << metainfoCheck.text;

    auto entry = pk::DesktopEntry(desktop);
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Categories"], "Game;LogicGame;");
    EXPECT_EQ(entry["Exec"], "/usr/games/brindlewick");
    EXPECT_EQ(entry["Path"], "/usr/share/games/brindlewick");
    EXPECT_EQ(entry["Icon"], BW_APP_ID);
    EXPECT_EQ(entry["StartupWMClass"], BW_APP_ID);  // the class and app id of the game's windows
    EXPECT_TRUE(fs::exists(Root() / ("." + entry["Path"]) / "lamp.png"));
    EXPECT_TRUE(fs::exists(Root() / "usr/share/icons/hicolor/48x48/apps" / (entry["Icon"] + ".png")));
    EXPECT_FALSE(entry["Comment"].empty());

    const std::string sMetainfo = pk::ReadFile(metainfo);
    EXPECT_NE(sMetainfo.find("<launchable type=\"desktop-id\">" BW_APP_ID ".desktop</launchable>"), std::string::npos);
    EXPECT_NE(sMetainfo.find("<release version=\"" BW_VERSION "\""), std::string::npos);
    EXPECT_NE(sMetainfo.find("<url type=\"homepage\">" BW_HOMEPAGE "</url>"), std::string::npos);
    EXPECT_NE(sMetainfo.find("<project_license>MIT</project_license>"), std::string::npos);
}

TEST_F(DebPackage, ManualPageIsOfThisVersionAndNamesWhereThePicturesAre)
{
    const pk::Output page = pk::Capture({"gzip", "-dc", (Root() / "usr/share/man/man6/brindlewick.6.gz").string()});
    ASSERT_EQ(page.nExit, 0) << page.text;
    EXPECT_NE(page.text.find(".TH BRINDLEWICK 6"), std::string::npos);
    EXPECT_NE(page.text.find("\"Brindlewick " BW_VERSION "\""), std::string::npos);
    EXPECT_NE(page.text.find("/usr/share/games/brindlewick"), std::string::npos);
    for (const char* pszSection : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH FILES", ".SH EXIT STATUS"})
        EXPECT_NE(page.text.find(pszSection), std::string::npos) << pszSection;
}

// Started from a folder that holds nothing of the game's, as a menu or a
// terminal would: the launcher finds the program and its pictures from its
// own place (here not /usr), and its exit code is the game's.
TEST_F(DebPackage, LauncherStartsTheGameWithItsPicturesFromAnyFolder)
{
    std::string sWhy;
    const auto pServer = xh::XServer::Start(false, &sWhy);
    if (!pServer)
        SKIP_OR_FAIL(sWhy);
    xh::FixedClock clock;  // the seed, and so the board, known in advance
    if (!clock.Start(&sWhy))
        SKIP_OR_FAIL(sWhy);

    const pk::ScratchDir elsewhere("elsewhere");
    xh::Env env = xh::FixedLocale();
    env.insert(env.end(), clock.Environment().begin(), clock.Environment().end());
    env.emplace_back("DISPLAY", pServer->Name());
    xh::Process game;
    ASSERT_TRUE(game.Start({(Root() / "usr/games/brindlewick").string()}, env, elsewhere.Path().string(),
                           (Dir() / "game.log").string()));
    const Window window = xh::FindWindow(*pServer, "Brindlewick", 30s);
    ASSERT_NE(window, 0u) << "no game window; see " << (Dir() / "game.log");

    EXPECT_TRUE(pk::ShowsTheFirstBoard(*pServer, window, TOLERANCE, 20s));
    xh::Key(*pServer, window, "Escape");  // the game may be gone before the release
    int nExit = -1;
    ASSERT_TRUE(game.WaitExit(15s, &nExit)) << "the game did not end";
    EXPECT_EQ(nExit, 0);
    EXPECT_TRUE(pk::FilesUnder(elsewhere.Path()).empty()) << "the game wrote into the folder it was started from";
}

}  // namespace
