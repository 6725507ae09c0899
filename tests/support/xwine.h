// Windows programs under Wine in a private X server: a fresh prefix, a fixed
// calendar clock, and the clean-up of both.
//
//     xh::WinePrefix prefix;
//     if (!prefix.Create(strDir + "/prefix", pServer->Name(), xh::FixedClock(), 180s, &strWhy)) ...
//     game.Start({"wine", "game.exe"}, prefix.Environment(), strDir, strDir + "/game.log");
//     ...
//     xh::RemoveFakeTimeFiles(game.Pid());
#pragma once

#include <chrono>
#include <string>

#include "xharness.h"

namespace xh {

// The calendar clock frozen at 1000000000 s (2001-09-09 01:46:40 UTC) through
// libfaketime; monotonic clocks run on, so timers and frame pacing still work.
// The clock is frozen rather than started there because Wine takes a few
// seconds, never the same, before a program reads it.
constexpr long FIXED_TIME = 1000000000;
Env FixedClock();
// libfaketime leaves its shared memory behind, named after the first process
// that loaded it: remove those of a process the test started.
void RemoveFakeTimeFiles(int nPid);

// A WINEPREFIX of the test's own, made with wineboot -i; its wineserver is
// ended with the object.
class WinePrefix {
public:
    WinePrefix() = default;
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;
    ~WinePrefix();

    bool Create(const std::string& strPath, const std::string& strDisplay, const Env& extra,
                std::chrono::milliseconds timeout, std::string* pstrWhy);
    const Env& Environment() const { return m_env; }  // for every program run in it
    double BootSeconds() const { return m_fBootSeconds; }

private:
    std::string m_strPath;
    Env m_env;
    double m_fBootSeconds = 0;
};

}  // namespace xh
