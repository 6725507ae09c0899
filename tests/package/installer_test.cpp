// The Windows installer in dist/ under Wine, in a private prefix and X server:
// silent install, the game from its Start-menu shortcut, silent uninstall,
// and an upgrade of a game installed into a folder of its own.
#include <gtest/gtest.h>

#include <memory>

#include "package_files.h"
#include "xwine.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int TOLERANCE = 12;  // JPEG decoders and 8-bit blending differ by a few steps
constexpr char UNINSTALL_KEY[] = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brindlewick)";
constexpr const char* UNINSTALL_LISTS[] = {R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)",
                                           R"(HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall)"};
constexpr char SHORTCUT[] = R"(C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Brindlewick.lnk)";

struct Suite {
    std::unique_ptr<pk::ScratchDir> pDir;
    std::unique_ptr<xh::XServer> pServer;
    xh::FixedClock clock;
    xh::WinePrefix prefix;
    std::string sWhy;  // why the suite cannot run
};
Suite* g_pSuite = nullptr;

class WindowsInstaller : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_pSuite = new Suite;
        Suite& s = *g_pSuite;
        if (!fs::exists(BW_SETUP_PATH)) {
            s.sWhy = BW_SETUP_PATH " is missing: run `make package`";
            return;
        }
        s.pDir = std::make_unique<pk::ScratchDir>("installer");
        s.pServer = xh::XServer::Start(false, &s.sWhy);
        if (!s.pServer || !s.clock.Start(&s.sWhy) ||
            !s.prefix.Create((s.pDir->Path() / "prefix").string(), s.pServer->Name(), s.clock.Environment(), 300s,
                             &s.sWhy))
            return;
    }

    static void TearDownTestSuite()
    {
        delete g_pSuite;  // the wineserver, the clock, Xvfb, then the folder
        g_pSuite = nullptr;
    }

    void SetUp() override
    {
        if (!g_pSuite->sWhy.empty())
            SKIP_OR_FAIL(g_pSuite->sWhy);
    }

    static fs::path DriveC() { return g_pSuite->pDir->Path() / "prefix/drive_c"; }

    static pk::Output Wine(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"wine"};
        argv.insert(argv.end(), args.begin(), args.end());
        return pk::Capture(argv, g_pSuite->prefix.Environment(), g_pSuite->pDir->Path().string(), 5min);
    }

    // The uninstaller copies itself away and returns at once; the copy ends
    // with the prefix's last process.
    static void WaitForWine() { pk::Capture({"wineserver", "-w"}, g_pSuite->prefix.Environment(), "", 5min); }

    static void ExpectInstalledIn(const fs::path& folder, const std::string& sWindowsFolder)
    {
        EXPECT_EQ(pk::FilesUnder(folder), (std::set<std::string>{"brindlewick.exe", "background.jpg", "lamp.png",
                                                                 "brindlewick.ico", "NOTICES.txt", "uninstall.exe"}));
        for (const char* pszPicture : {"background.jpg", "lamp.png"})
            EXPECT_TRUE(pk::ReadFile(folder / pszPicture) == pk::ReadFile(fs::path(BW_ASSETS_DIR) / pszPicture))
                << pszPicture << " differs from the game's own";
        EXPECT_TRUE(pk::ReadFile(folder / "NOTICES.txt") == pk::ReadFile(BW_NOTICES_DIR "/windows.txt"));
        EXPECT_TRUE(pk::PeIsStripped(pk::ReadFile(folder / "brindlewick.exe"))) << "the program keeps its symbols";
        const pk::Output entry = Wine({"reg", "query", UNINSTALL_KEY});
        ASSERT_EQ(entry.nExit, 0) << "no entry in the list of programs:\n" << entry.text;
        for (const std::string& sValue : {std::string("Brindlewick"), std::string(BW_VERSION), std::string(BW_HOMEPAGE),
                                          sWindowsFolder, "\"" + sWindowsFolder + "\\uninstall.exe\" /S"})
            EXPECT_NE(entry.text.find(sValue), std::string::npos) << sValue << " missing:\n" << entry.text;
    }

    // How many entries in the system's lists of programs (the 64-bit one and
    // the 32-bit one) are the game's.
    static int EntriesNamedBrindlewick()
    {
        int nEntries = 0;
        for (const char* pszList : UNINSTALL_LISTS) {
            const std::string sText = Wine({"reg", "query", pszList, "/s"}).text;
            for (std::size_t n = sText.find("DisplayName"); n != std::string::npos;
                 n = sText.find("DisplayName", n + 1)) {
                const std::size_t nEnd = sText.find('\n', n);
                const std::string sLine = sText.substr(n, nEnd == std::string::npos ? nEnd : nEnd - n);
                nEntries += sLine.find("Brindlewick") != std::string::npos;
            }
        }
        return nEntries;
    }

    static void ExpectUninstalled(const fs::path& folder)
    {
        WaitForWine();
        EXPECT_FALSE(fs::exists(folder)) << "the game's folder is still there";
        EXPECT_FALSE(fs::exists(DriveC() / "ProgramData/Microsoft/Windows/Start Menu/Programs/Brindlewick.lnk"));
        EXPECT_NE(Wine({"reg", "query", UNINSTALL_KEY}).nExit, 0) << "the list of programs still has the game";
    }
};

TEST_F(WindowsInstaller, InstallsSilentlyStartsFromItsShortcutAndUninstallsSilently)
{
    Suite& s = *g_pSuite;
    const fs::path folder = DriveC() / "Program Files/Brindlewick";
    const pk::Output install = Wine({BW_SETUP_PATH, "/S"});
    ASSERT_EQ(install.nExit, 0) << install.text;
    ExpectInstalledIn(folder, R"(C:\Program Files\Brindlewick)");
    ASSERT_TRUE(fs::exists(DriveC() / "ProgramData/Microsoft/Windows/Start Menu/Programs/Brindlewick.lnk"));

    // From the shortcut, with this test's own folder as Wine's working folder:
    // the game finds its pictures only if the shortcut starts it in its own.
    xh::Process game;
    const std::string sLog = (s.pDir->Path() / "game.log").string();
    ASSERT_TRUE(
        game.Start({"wine", "start", "/wait", SHORTCUT}, s.prefix.Environment(), s.pDir->Path().string(), sLog));
    const Window window = xh::FindWindow(*s.pServer, "Brindlewick", 120s);
    ASSERT_NE(window, 0u) << "no game window; see " << sLog;
    EXPECT_TRUE(pk::ShowsTheFirstBoard(*s.pServer, window, TOLERANCE, 60s));
    xh::Key(*s.pServer, window, "Escape");  // the game may be gone before the release
    int nExit = -1;
    EXPECT_TRUE(game.WaitExit(60s, &nExit)) << "the game did not end";
    EXPECT_EQ(nExit, 0);

    const pk::Output uninstall = Wine({R"(C:\Program Files\Brindlewick\uninstall.exe)", "/S"});
    EXPECT_EQ(uninstall.nExit, 0) << uninstall.text;
    ExpectUninstalled(folder);
}

TEST_F(WindowsInstaller, InstallsIntoTheFolderGivenWithD)
{
    // NSIS takes /D= only unquoted, and Wine quotes an argument with a space.
    const fs::path folder = DriveC() / "Games/Lamps";
    const pk::Output install = Wine({BW_SETUP_PATH, "/S", R"(/D=C:\Games\Lamps)"});
    ASSERT_EQ(install.nExit, 0) << install.text;
    ExpectInstalledIn(folder, R"(C:\Games\Lamps)");
    EXPECT_FALSE(fs::exists(DriveC() / "Program Files/Brindlewick"));

    const pk::Output uninstall = Wine({R"(C:\Games\Lamps\uninstall.exe)", "/S"});
    EXPECT_EQ(uninstall.nExit, 0) << uninstall.text;
    ExpectUninstalled(folder);
    EXPECT_TRUE(fs::exists(DriveC() / "Games")) << "only the game's own folder goes";
}

// Installed into a folder of the player's choice, then upgraded by a plain
// silent install: the upgrade goes into that folder, not Program Files, and
// writes the one entry of the list of programs afresh (here an older
// version's, with a value of its own that must not survive).
TEST_F(WindowsInstaller, UpgradesInPlaceInTheFolderFirstChosen)
{
    const fs::path folder = DriveC() / "Games/Own";
    const pk::Output first = Wine({BW_SETUP_PATH, "/S", R"(/D=C:\Games\Own)"});
    ASSERT_EQ(first.nExit, 0) << first.text;
    for (const std::vector<std::string>& value : {std::vector<std::string>{"/v", "DisplayVersion", "/d", "0.9.0"},
                                                  std::vector<std::string>{"/v", "OldValue", "/d", "old"}}) {
        std::vector<std::string> args = {"reg", "add", UNINSTALL_KEY, "/f"};
        args.insert(args.end(), value.begin(), value.end());
        ASSERT_EQ(Wine(args).nExit, 0);
    }

    const pk::Output upgrade = Wine({BW_SETUP_PATH, "/S"});
    ASSERT_EQ(upgrade.nExit, 0) << upgrade.text;
    ExpectInstalledIn(folder, R"(C:\Games\Own)");
    EXPECT_FALSE(fs::exists(DriveC() / "Program Files/Brindlewick")) << "a second copy in Program Files";
    EXPECT_EQ(EntriesNamedBrindlewick(), 1);
    const pk::Output entry = Wine({"reg", "query", UNINSTALL_KEY});
    EXPECT_EQ(entry.text.find("0.9.0"), std::string::npos) << entry.text;
    EXPECT_EQ(entry.text.find("OldValue"), std::string::npos) << entry.text;

    const pk::Output uninstall = Wine({R"(C:\Games\Own\uninstall.exe)", "/S"});
    EXPECT_EQ(uninstall.nExit, 0) << uninstall.text;
    ExpectUninstalled(folder);
    EXPECT_EQ(EntriesNamedBrindlewick(), 0);
}

}  // namespace
