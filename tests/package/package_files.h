// Shared by the package tests: scratch folders, commands with their output,
// file trees, and the files an installed game consists of.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>  // before Xlib.h, whose macros clash with it

#include "scratch_dir.h"
#include "skip.h"
#include "xharness.h"

namespace pk {

namespace fs = std::filesystem;

// A scratch folder that a failure keeps, for the logs of what ran in it.
class ScratchDir : public ::ScratchDir {
public:
    explicit ScratchDir(const std::string& sTag) : ::ScratchDir(sTag, AnyTestFailed) {}
};

struct Output {
    int nExit = -1;    // -1: did not end in time
    std::string text;  // standard output and error together
};

// Runs a command to its end in sCwd (empty: the test's own folder).
Output Capture(const std::vector<std::string>& argv, const xh::Env& env = {}, const std::string& sCwd = "",
               std::chrono::milliseconds timeout = std::chrono::minutes(2));

// Every file and symbolic link under root, as paths relative to it.
std::set<std::string> FilesUnder(const fs::path& root);
std::string ReadFile(const fs::path& path);

// The installed game's files relative to its prefix, as `make install` puts
// them (the .deb adds only Debian's copyright and changelog).
std::set<std::string> InstalledFiles();
// The installed files that must be executable.
std::set<std::string> InstalledPrograms();

// Waits until the game's window shows the board of the fixed clock's seed
// (xh::FixedClock) over its background, lamp for lamp: so both pictures were
// found, wherever the game was started from.
::testing::AssertionResult ShowsTheFirstBoard(const xh::XServer& server, Window window, int nTolerance,
                                              std::chrono::milliseconds timeout);

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const fs::path& path);

// A Windows program's file: true when it carries no COFF symbol table.
bool PeIsStripped(const std::string& sImage);

// A version resource (VS_VERSIONINFO) as read back: the fixed part's file and
// product versions as "a.b.c.d", and the strings of its StringFileInfo.
struct VersionInfo {
    std::string sFileVersion, sProductVersion;
    std::map<std::string, std::string> strings;
};
bool ReadVersionInfo(const std::string& sResource, VersionInfo* pInfo);

}  // namespace pk

// For a test body: a package not made yet fails under CI and skips elsewhere.
#define PK_REQUIRE_FILE(path)                                                                                          \
    do {                                                                                                               \
        if (!std::filesystem::exists(path))                                                                            \
            SKIP_OR_FAIL(std::string(path) + " is missing: run `make package`");                                       \
    } while (0)

namespace pk {

// A suite over one artefact of dist/, unpacked once into a scratch folder
// for all its tests, each of which skips (or fails in CI) when the artefact
// is missing. TSuite names it: PATH, SCRATCH (the folder's name) and
// Unpack(folder), the command that unpacks it there.
template <typename TSuite>
class UnpackedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDir = new ScratchDir(TSuite::SCRATCH);
        if (std::filesystem::exists(TSuite::PATH))
            s_unpacked = Capture(TSuite::Unpack(s_pDir->Path()), {}, s_pDir->Path().string());
    }

    static void TearDownTestSuite()
    {
        delete s_pDir;
        s_pDir = nullptr;
    }

    void SetUp() override
    {
        PK_REQUIRE_FILE(TSuite::PATH);
        ASSERT_EQ(s_unpacked.nExit, 0) << s_unpacked.text;
    }

    static const std::filesystem::path& Dir() { return s_pDir->Path(); }

private:
    static inline ScratchDir* s_pDir = nullptr;
    static inline Output s_unpacked;
};

}  // namespace pk
