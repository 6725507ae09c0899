// Wine prefixes and the fixed clock for programs run under Wine.
#include "xwine.h"

#include <unistd.h>

#include <filesystem>

namespace xh {

Env FixedClock()
{
    return {
        {"LD_PRELOAD", "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"},
        // No '@': an absolute time without it stays where it is.
        {"FAKETIME", "2001-09-09 01:46:40"},
        {"TZ", "UTC"},
        {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
        // Faked file times make Wine think its prefix is stale and rebuild it
        // at every start, which costs far more than the start itself.
        {"NO_FAKE_STAT", "1"},
    };
}

void RemoveFakeTimeFiles(int nPid)
{
    if (nPid <= 0)
        return;
    std::error_code ec;
    const std::string strPid = std::to_string(nPid);
    std::filesystem::remove("/dev/shm/faketime_shm_" + strPid, ec);
    std::filesystem::remove("/dev/shm/sem.faketime_sem_" + strPid, ec);
}

WinePrefix::~WinePrefix()
{
    if (!m_strPath.empty())
        Run({"wineserver", "-k"}, m_env, 30s);
}

bool WinePrefix::Create(const std::string& strPath, const std::string& strDisplay, const Env& extra,
                        std::chrono::milliseconds timeout, std::string* pstrWhy)
{
    if (::access("/usr/bin/wine", X_OK) != 0) {
        *pstrWhy = "Wine is not installed (/usr/bin/wine)";
        return false;
    }
    m_strPath = strPath;
    // No Mono or Gecko installers: they would ask with a dialog nobody answers.
    m_env = {{"WINEPREFIX", strPath}, {"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="},
             {"DISPLAY", strDisplay}};
    m_env.insert(m_env.end(), extra.begin(), extra.end());

    const auto start = std::chrono::steady_clock::now();
    Process boot;
    const bool bStarted = boot.Start({"wineboot", "-i"}, m_env, "", strPath + ".boot.log");
    int nExit = -1;
    const bool bEnded = bStarted && boot.WaitExit(timeout, &nExit);
    RemoveFakeTimeFiles(boot.Pid());
    m_fBootSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!bEnded || nExit != 0) {
        *pstrWhy = "wineboot -i did not finish (see " + strPath + ".boot.log)";
        return false;
    }
    return true;
}

}  // namespace xh
