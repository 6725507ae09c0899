// `make install` into a scratch DESTDIR: the same install step it runs, on
// this build, under the default prefix and under one with a space, an
// ampersand, an apostrophe and a percent sign; and `make uninstall` after it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>

#include "package_files.h"

namespace fs = std::filesystem;

namespace {

class Install : public ::testing::Test {
protected:
    explicit Install(std::string sPrefix = "/usr/local") : m_sPrefix(std::move(sPrefix)) {}

    void SetUp() override
    {
        const pk::Output install = pk::Capture({"cmake", "--install", BW_BUILD_DIR, "--prefix", m_sPrefix}, Env());
        ASSERT_EQ(install.nExit, 0) << install.text;
    }

    fs::path Prefix() const { return m_dest.Path().string() + m_sPrefix; }
    // The record of what was installed stays in the test's folder too.
    xh::Env Env() const { return {{"DESTDIR", m_dest.Path().string()}, {"BW_MANIFEST_DIR", m_manifests.Path().string()}}; }

    std::string m_sPrefix;
    pk::ScratchDir m_dest{"destdir"};
    pk::ScratchDir m_manifests{"manifests"};
};

// Each character here is one the desktop entry or roff treats apart.
class InstallAnywhere : public Install {
protected:
    InstallAnywhere() : Install("/opt/Lamp's games & 100% fun") {}
};

// A desktop entry's Exec value read back into its arguments: its string
// escapes first, then the quoting of arguments and the doubled percent
// (the freedesktop.org desktop entry format). Empty when the value breaks its rules.
std::vector<std::string> ExecArguments(const std::string& sValue)
{
    std::string sUnescaped;
    for (std::size_t i = 0; i < sValue.size(); ++i) {
        if (sValue[i] != '\\') {
            sUnescaped += sValue[i];
            continue;
        }
        if (++i == sValue.size())
            return {};
        const std::map<char, char> escapes = {{'s', ' '}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'\\', '\\'}};
        const auto it = escapes.find(sValue[i]);
        if (it == escapes.end())
            return {};
        sUnescaped += it->second;
    }
    std::vector<std::string> args;
    std::string sArg;
    bool bInArg = false, bQuoted = false;
    for (std::size_t i = 0; i < sUnescaped.size(); ++i) {
        const char ch = sUnescaped[i];
        if (bQuoted) {
            if (ch == '"') {
                bQuoted = false;
            } else if (ch == '\\') {
                if (++i == sUnescaped.size() || std::string("\"`$\\").find(sUnescaped[i]) == std::string::npos)
                    return {};
                sArg += sUnescaped[i];
            } else if (ch == '%' && (++i == sUnescaped.size() || sUnescaped[i] != '%')) {
                return {};  // a field code: none is expected here
            } else {
                sArg += ch;
            }
        } else if (ch == ' ') {
            if (bInArg)
                args.push_back(sArg);
            sArg.clear();
            bInArg = false;
        } else if (ch == '"') {
            bQuoted = bInArg = true;
        } else if (std::string("\t\n'\\><~|&;$*?#()`").find(ch) != std::string::npos) {
            return {};  // reserved: allowed only inside quotes
        } else if (ch == '%' && (++i == sUnescaped.size() || sUnescaped[i] != '%')) {
            return {};
        } else {
            sArg += ch;
            bInArg = true;
        }
    }
    if (bQuoted)
        return {};
    if (bInArg)
        args.push_back(sArg);
    return args;
}

TEST_F(Install, PutsEveryFileInPlaceUnderThePrefix)
{
    EXPECT_EQ(pk::FilesUnder(m_dest.Path()).size(), pk::InstalledFiles().size()) << "files outside the prefix";
    EXPECT_EQ(pk::FilesUnder(Prefix()), pk::InstalledFiles());
    for (const std::string& sProgram : pk::InstalledPrograms())
        EXPECT_EQ(::access((Prefix() / sProgram).c_str(), X_OK), 0) << sProgram << " is not executable";
    for (const char* pszPicture : {"background.jpg", "lamp.png"})
        EXPECT_TRUE(pk::ReadFile(Prefix() / "share/games/brindlewick" / pszPicture) ==
                    pk::ReadFile(fs::path(BW_ASSETS_DIR) / pszPicture))
            << pszPicture << " differs from the game's own";

    // Written for the prefix installed to, not the one the build was configured with.
    auto entry = pk::DesktopEntry(Prefix() / "share/applications" / (BW_APP_ID ".desktop"));
    EXPECT_EQ(entry["Exec"], "/usr/local/games/brindlewick");
    EXPECT_EQ(entry["Path"], "/usr/local/share/games/brindlewick");
}

// The launcher's exit code and output are the program's own, also when it is
// reached through a link from elsewhere: here the game cannot open its video
// driver and ends with 1 and its message.
TEST_F(Install, LauncherThroughALinkEndsWithTheProgramsOwnExitCode)
{
    const fs::path link = m_dest.Path() / "bin/brindlewick";
    fs::create_directories(link.parent_path());
    fs::create_symlink(Prefix() / "games/brindlewick", link);
    const pk::ScratchDir elsewhere("elsewhere");
    const pk::Output direct = pk::Capture({(Prefix() / "games/brindlewick").string()},
                                          {{"SDL_VIDEODRIVER", "no-such-driver"}}, elsewhere.Path().string());
    const pk::Output linked =
        pk::Capture({link.string()}, {{"SDL_VIDEODRIVER", "no-such-driver"}}, elsewhere.Path().string());
    for (const pk::Output* pOut : {&direct, &linked}) {
        EXPECT_EQ(pOut->nExit, 1) << pOut->text;
        EXPECT_NE(pOut->text.find("Brindlewick cannot start"), std::string::npos) << pOut->text;
    }
}

TEST_F(InstallAnywhere, DesktopEntryAndManualPageKeepThePathWhole)
{
    const fs::path desktop = Prefix() / "share/applications" / (BW_APP_ID ".desktop");
    const pk::Output check = pk::Capture({"desktop-file-validate", desktop.string()});
    EXPECT_EQ(check.nExit, 0) << check.text;
    EXPECT_EQ(check.text, "") << "desktop-file-validate has remarks";
    auto entry = pk::DesktopEntry(desktop);
    EXPECT_EQ(ExecArguments(entry["Exec"]), std::vector<std::string>{m_sPrefix + "/games/brindlewick"})
        << "Exec=" << entry["Exec"];
    EXPECT_EQ(entry["Path"], m_sPrefix + "/share/games/brindlewick");

    const pk::Output page = pk::Capture({"man", "-l", (Prefix() / "share/man/man6/brindlewick.6.gz").string()},
                                        {{"MANPAGER", "cat"}, {"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", ""}});
    ASSERT_EQ(page.nExit, 0) << page.text;
    EXPECT_NE(page.text.find(" " + m_sPrefix + "/share/games/brindlewick."), std::string::npos) << page.text;
}

// What the player put into the game's folder stays, and with it the folder;
// so does a folder of someone else's beside the prefix.
TEST_F(InstallAnywhere, UninstallTakesAwayWhatTheInstallWroteAndNothingElse)
{
    fs::create_directories(m_dest.Path() / "opt/other");
    std::ofstream(Prefix() / "share/games/brindlewick/notes.txt") << "level 3\n";
    const std::vector<std::string> uninstallArgv = {"make", "-s", "-C", BW_SOURCE_DIR, "uninstall",
                                                    "PREFIX=" + m_sPrefix, "DESTDIR=" + m_dest.Path().string()};
    const pk::Output uninstall = pk::Capture(uninstallArgv, Env());
    ASSERT_EQ(uninstall.nExit, 0) << uninstall.text;
    EXPECT_EQ(pk::FilesUnder(m_dest.Path()),
              std::set<std::string>{"opt/Lamp's games & 100% fun/share/games/brindlewick/notes.txt"});
    EXPECT_TRUE(fs::is_directory(m_dest.Path() / "opt/other"));

    EXPECT_TRUE(pk::FilesUnder(m_manifests.Path()).empty()) << "the record of the install is left";
    const pk::Output again = pk::Capture(uninstallArgv, Env());
    EXPECT_NE(again.nExit, 0) << "a second uninstall found a record of the first install";
    EXPECT_NE(again.text.find("Nothing is recorded as installed"), std::string::npos) << again.text;
}

}  // namespace
