// Windows programs under Wine in a private X server: a fixed calendar clock,
// a fresh prefix, and the clean-up of both.
//
//     xh::FixedClock clock;
//     if (!clock.Start(&sWhy)) ...
//     xh::WinePrefix prefix;
//     if (!prefix.Create(sDir + "/prefix", pServer->Name(), clock.Environment(), 300s, &sWhy)) ...
//     game.Start({"wine", "game.exe"}, prefix.Environment(), sDir, sDir + "/game.log");
#pragma once

#include <chrono>
#include <string>

#include "xharness.h"

namespace xh {

// The calendar clock frozen at FIXED_TIME (2001-09-09 01:46:40 UTC) through
// libfaketime, for every program given Environment(); monotonic clocks run on,
// so timers and frame pacing still work. Frozen rather than started there:
// Wine takes a few seconds, never the same, before a program reads the clock.
//
// libfaketime keeps its state in shared memory that each process creating it
// leaves behind when it ends by exec or _exit, as Wine's processes do. So one
// faketime wrapper owns it for the object's life, every program joins it
// through FAKETIME_SHARED, and the wrapper removes it at the end.
constexpr long FIXED_TIME = 1000000000;

class FixedClock {
public:
    FixedClock() = default;
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    ~FixedClock();

    bool Start(std::string* psWhy);
    const Env& Environment() const { return m_env; }

private:
    Process m_keeper;
    Env m_env;
};

// A WINEPREFIX of the test's own, made with wineboot -i; its wineserver is
// ended with the object.
class WinePrefix {
public:
    WinePrefix() = default;
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;
    ~WinePrefix();

    bool Create(const std::string& sPath, const std::string& sDisplay, const Env& extra,
                std::chrono::milliseconds timeout, std::string* psWhy);
    const Env& Environment() const { return m_env; }  // for every program run in it
    double BootSeconds() const { return m_fBootSeconds; }

private:
    std::string m_sPath;
    Env m_env;
    double m_fBootSeconds = 0;
};

}  // namespace xh
