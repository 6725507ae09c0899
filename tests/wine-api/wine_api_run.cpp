// Runs one public-API suite, cross-built for Windows, under Wine: a private
// Xvfb (its devices need a window) and a fresh prefix of its own, removed
// afterwards unless the suite failed. The suite's exit code is ours; 77, which
// CTest counts as a skip, when something it needs is missing (a failure under
// CI=true).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "skip.h"
#include "xharness.h"
#include "xwine.h"

using namespace std::chrono_literals;

namespace {

constexpr int SKIPPED = 77;

int CannotRun(const std::string& sWhy)
{
    std::fprintf(stderr, "cannot run under Wine: %s\n", sWhy.c_str());
    return InCI() ? 1 : SKIPPED;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wine_api_run SUITE.exe\n");
        return 2;
    }
    const std::string sExe = argv[1];
    if (::access(sExe.c_str(), R_OK) != 0)
        return CannotRun(sExe + " is missing: mingw-w64 is not installed (tools/packages/windows.txt)");
    std::string sWhy;
    // No window manager: windows stay where they were put, as on Windows.
    // Wine then waits two seconds for one whenever a window goes.
    const auto pServer = xh::XServer::Start(false, &sWhy);
    if (!pServer)
        return CannotRun(sWhy);
    char szDir[] = "/tmp/bw-wine-api-XXXXXX";
    if (::mkdtemp(szDir) == nullptr)
        return CannotRun("no temporary directory");
    const std::string sDir = szDir;
    int nExit = -1;
    {
        // Wine's menu and desktop integration writes into HOME: off, and HOME
        // is the test's own folder besides. No debugger either: a crash would
        // wait for someone to close its dialog instead of failing the suite.
        const xh::Env extra = {{"HOME", sDir},
                               {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"}};
        xh::WinePrefix prefix;
        if (!prefix.Create(sDir + "/prefix", pServer->Name(), extra, 300s, &sWhy))
            return CannotRun(sWhy);
        std::printf("wineboot -i took %.1f s\n", prefix.BootSeconds());
        std::fflush(stdout);
        xh::Process suite;
        xh::Env env = prefix.Environment();
        env.emplace_back("BW_UNDER_WINE", "1");  // skip.h: SKIP_UNDER_WINE
        if (!suite.Start({"wine", sExe, "--gtest_color=no"}, env, sDir, ""))
            return CannotRun("wine could not be started");
        if (!suite.WaitExit(480s, &nExit))
            std::fprintf(stderr, "%s did not end within 8 minutes\n", sExe.c_str());
    }  // the prefix's wineserver ends here
    std::error_code ec;
    if (nExit == 0)
        std::filesystem::remove_all(sDir, ec);
    else
        std::fprintf(stderr, "%s ended with %d; its prefix is kept in %s\n", sExe.c_str(), nExit, sDir.c_str());
    return nExit == 0 ? 0 : 1;
}
