// What the real-window benchmarks add to the X harness (tests/support): a
// watch on the windows' damage, the time since a moment, a process's CPU
// over a span, medians, the start-up of the game against the bare program.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "xharness.h"

namespace xb {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point tStart);
double Median(std::vector<double> a);
// The process's CPU over the next span, in percent of one core.
double CpuPercentOver(int nPid, std::chrono::milliseconds span);

// Start-up: the game and the bare program launched in turn, the first
// launch of each only warming the file cache. The ratio is the median of
// each pair's, taken moments apart, so that the shared machine's drift over
// the run cancels.
struct Startups {
    std::vector<double> aGame, aBare, aRatio;  // ms to the first frame, and the game's over the bare program's
};
// launch starts the game (bGame) or the bare program in *pProcess and
// returns the ms to its first frame, or -1. The last game stays running in
// *pGame. Returns nullptr, or which one showed no frame.
const char* TimeStartups(int nLaunches, const std::function<double(bool bGame, xh::Process* pProcess)>& launch,
                         xh::Process* pGame, Startups* pStartups);

// A connection that watches every window created on the screen with the
// DAMAGE extension, so that the first drawing of a new window is not missed.
class Watch {
public:
    explicit Watch(const std::string& sDisplay);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    bool Ok() const { return m_pDisplay != nullptr; }
    Display* Connection() const { return m_pDisplay; }

    // Launches argv in pProcess, in sDir (empty: this one), with its output
    // thrown away, and waits until its window (titled sTitle) shows something
    // other than white: the launch-to-first-frame time in ms, or -1.
    double LaunchToFirstFrame(const std::vector<std::string>& argv, const std::string& sDir, const std::string& sTitle,
                              xh::Process* pProcess);
    Window Game() const { return m_game; }

    // Waits for the game window's next damage until the deadline; true when
    // it came. Earlier damage is forgotten by Forget.
    bool WaitDamage(Clock::time_point tDeadline);
    void Forget();

private:
    bool Next(XEvent* pEvent, Clock::time_point tDeadline);
    bool ShowsFrame(Window xw);

    Display* m_pDisplay = nullptr;
    int m_nDamageEvent = 0;
    std::string m_sDisplay;
    std::string m_sTitle;
    Window m_game = 0;
};

}  // namespace xb
