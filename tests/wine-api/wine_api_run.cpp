// Runs one public-API suite, cross-built for Windows, under Wine: a private
// Xvfb (its devices need a window) and a fresh prefix of its own, in a
// scratch folder kept when the suite failed. The suite's exit code is ours;
// 77, which CTest counts as a skip, when something it needs is missing (a
// failure under CI=true).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_dir.h"
#include "skip.h"
#include "xharness.h"
#include "xwine.h"

using namespace std::chrono_literals;

namespace {

constexpr int SKIPPED = 77;
bool g_bFailed = false;

// Whether a process still runs in the prefix: wineserver saves the registry
// there a moment after `wineserver -k` has returned, which would bring the
// folder back once removed.
bool PrefixInUse(const std::string& sPrefix)
{
    const std::string sEntry = "WINEPREFIX=" + sPrefix;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string sVar;
        while (std::getline(environ, sVar, '\0'))
            if (sVar == sEntry)
                return true;
    }
    return false;
}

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
        return CannotRun(sExe + " is missing: mingw-w64 or GoogleTest's sources are not installed "
                                "(tools/packages/windows.txt, test.txt)");
    std::string sWhy;
    // No window manager: windows stay where they were put, as on Windows.
    // Wine then waits two seconds for one whenever a window goes.
    const auto pServer = xh::XServer::Start(false, &sWhy);
    if (!pServer)
        return CannotRun(sWhy);
    const ScratchDir dir("wine-api", [] { return g_bFailed; });
    if (!dir.Ok())
        return CannotRun("no scratch folder");
    int nExit = -1;
    {
        // No debugger: a crash would wait for someone to close its dialog
        // instead of failing the suite.
        const xh::Env extra = {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"}};
        xh::WinePrefix prefix;
        if (!prefix.Create(dir.Path("prefix"), pServer->Name(), extra, 300s, &sWhy))
            return CannotRun(sWhy);
        std::printf("wineboot -i took %.1f s\n", prefix.BootSeconds());
        std::fflush(stdout);
        xh::Env env = prefix.Environment();
        env.emplace_back("BW_UNDER_WINE", "1");  // skip.h: SKIP_UNDER_WINE
        xh::Process suite;
        if (!suite.Start({"wine", sExe, "--gtest_color=no"}, env, dir.Path().string(), ""))
            return CannotRun("wine could not be started");
        if (!suite.WaitExit(480s, &nExit))
            std::fprintf(stderr, "%s did not end within 8 minutes\n", sExe.c_str());
    }  // the prefix's wineserver is told to end here
    if (!xh::WaitFor([&] { return !PrefixInUse(dir.Path("prefix")); }, 30s))
        std::fprintf(stderr, "a process of the prefix outlived its wineserver -k\n");
    g_bFailed = nExit != 0;
    if (g_bFailed)
        std::fprintf(stderr, "%s ended with %d; its prefix is kept in %s\n", sExe.c_str(), nExit,
                     dir.Path().c_str());
    return g_bFailed ? 1 : 0;
}
