// The portable Windows zip in dist/: one folder with the program and its pictures.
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
