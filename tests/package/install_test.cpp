// `make install` into a scratch DESTDIR: the same install step it runs, on
// this build, under the default prefix.
#include <gtest/gtest.h>

#include <unistd.h>

#include "package_files.h"

namespace fs = std::filesystem;

namespace {

class Install : public ::testing::Test {
protected:
    void SetUp() override
    {
        const pk::Output install = pk::Capture({"cmake", "--install", BW_BUILD_DIR, "--prefix", "/usr/local"},
                                               {{"DESTDIR", m_dest.Path().string()}});
        ASSERT_EQ(install.nExit, 0) << install.text;
    }

    fs::path Prefix() const { return m_dest.Path() / "usr/local"; }

    pk::ScratchDir m_dest{"destdir"};
};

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

}  // namespace
