// Wine prefixes and the fixed clock for programs run under Wine.
#include "xwine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace xh {

namespace {

const char FAKETIME_LIB[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const char FROZEN[] = "2001-09-09 01:46:40";  // no '@': an absolute time without it stays put

std::string ShmName(const char* szKind, int nPid)
{
    return std::string("/faketime_") + szKind + "_" + std::to_string(nPid);
}

void RemoveFakeTimeFiles(int nPid)
{
    std::error_code ec;
    std::filesystem::remove("/dev/shm" + ShmName("shm", nPid), ec);
    std::filesystem::remove("/dev/shm/sem." + ShmName("sem", nPid).substr(1), ec);
}

}  // namespace

bool FixedClock::Start(std::string* psWhy)
{
    if (::access(FAKETIME_LIB, R_OK) != 0 || ::access("/usr/bin/faketime", X_OK) != 0) {
        *psWhy = "libfaketime is not installed (packages faketime and libfaketime)";
        return false;
    }
    // The wrapper names its shared memory after its own pid and removes it
    // when its child ends; the child only has to outlive every program.
    if (!m_keeper.Start({"faketime", "-f", FROZEN, "sleep", "infinity"}, {}, "", "/dev/null")) {
        *psWhy = "faketime could not be started";
        return false;
    }
    // The wrapper creates its shared memory empty and sizes it after: a
    // program started in between would map nothing and die of SIGBUS at its
    // first clock call, silently.
    const std::string sShm = "/dev/shm" + ShmName("shm", m_keeper.Pid());
    const auto sized = [&] {
        struct stat st;
        return ::stat(sShm.c_str(), &st) == 0 && st.st_size > 0;
    };
    if (!WaitFor([&] { return sized() || !m_keeper.Running(); }, 20s) || !m_keeper.Running()) {
        *psWhy = "faketime made no shared memory at " + sShm;
        return false;
    }
    m_env = {
        {"LD_PRELOAD", FAKETIME_LIB},
        {"FAKETIME", FROZEN},
        {"FAKETIME_SHARED", ShmName("sem", m_keeper.Pid()) + " " + ShmName("shm", m_keeper.Pid())},
        {"TZ", "UTC"},
        {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
        // Faked file times make Wine think its prefix is stale and rebuild it
        // at every start, which costs far more than the start itself.
        {"NO_FAKE_STAT", "1"},
    };
    return true;
}

FixedClock::~FixedClock()
{
    const int nPid = m_keeper.Pid();
    m_keeper.Stop();
    // After a SIGKILL the wrapper had no chance to clean up.
    if (nPid > 0)
        RemoveFakeTimeFiles(nPid);
}

WinePrefix::~WinePrefix()
{
    if (m_sPath.empty())
        return;
    Run({"wineserver", "-k"}, m_env, 30s);
    // The server saves the registry into the prefix as it goes: wait for it
    // to be gone, or that brings back a folder removed after this.
    Run({"wineserver", "-w"}, m_env, 30s);
    std::error_code ec;
    std::filesystem::remove_all(m_sPath + ".tmp", ec);
}

bool WinePrefix::Create(const std::string& sPath, const std::string& sDisplay, const Env& extra,
                        std::chrono::milliseconds timeout, std::string* psWhy)
{
    if (::access("/usr/bin/wine", X_OK) != 0) {
        *psWhy = "Wine is not installed (/usr/bin/wine)";
        return false;
    }
    m_sPath = sPath;
    // wineserver leaves its socket's folder in TMPDIR: one of the prefix's own
    // goes with it instead of piling up in /tmp.
    const std::string sTmp = sPath + ".tmp";
    std::error_code ec;
    std::filesystem::create_directories(sTmp, ec);
    // No Mono or Gecko installers: they would ask with a dialog nobody answers.
    // No menu builder: it would copy every Start-menu entry and file type of
    // the prefix into the desktop's menus in HOME, where they outlive it.
    m_env = {{"WINEPREFIX", sPath},
             {"WINEDEBUG", "-all"},
             {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
             {"DISPLAY", sDisplay},
             {"TMPDIR", sTmp}};
    m_env.insert(m_env.end(), extra.begin(), extra.end());

    const auto tStart = std::chrono::steady_clock::now();
    Process boot;
    const bool bStarted = boot.Start({"wineboot", "-i"}, m_env, "", sPath + ".boot.log");
    int nExit = -1;
    const bool bEnded = bStarted && boot.WaitExit(timeout, &nExit);
    m_fBootSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    if (!bEnded || nExit != 0) {
        *psWhy = (bEnded ? "wineboot -i ended with " + std::to_string(nExit) : std::string("wineboot -i did not finish")) +
                 " (see " + sPath + ".boot.log)";
        return false;
    }
    return true;
}

}  // namespace xh
