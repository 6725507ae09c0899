// What the real-window benchmarks share: a private Xvfb, programs started in
// it, their CPU time and memory, and a watch on their windows' damage.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace xb {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point tStart);

// Starts argv in a process group of its own, in pszDir, on sDisplay, with its
// output thrown away.
pid_t Spawn(const std::vector<std::string>& argv, const char* pszDir, const std::string& sDisplay);
// SIGTERM to the group, then SIGKILL if it has not ended within two seconds.
void Stop(pid_t nPid);

// CPU time of the process's live threads, user and system, in nanoseconds:
// finer than the clock ticks of /proc/PID/stat, which idle figures need.
std::int64_t CpuNs(pid_t nPid);
long PeakRssKb(pid_t nPid);
// Context switches of the process's live threads, voluntary and not: each
// is a wake-up (or a preemption) of one of them.
std::int64_t ContextSwitches(pid_t nPid);

// A private Xvfb of the given screen size on a free display.
class XServer {
public:
    XServer(int nWidth, int nHeight);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool Ok() const { return m_bOk; }
    const std::string& Name() const { return m_sName; }

private:
    std::string m_sName;
    pid_t m_nPid = -1;
    bool m_bOk = false;
};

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

    // Launches argv and waits until its window (titled sTitle) shows
    // something other than white: the launch-to-first-frame time in ms, or -1.
    double LaunchToFirstFrame(const std::vector<std::string>& argv, const char* pszDir, const std::string& sTitle,
                              pid_t* pPid);
    Window Game() const { return m_game; }

    // Waits for the game window's next damage until the deadline; true when
    // it came. Earlier damage is forgotten by Forget.
    bool WaitDamage(Clock::time_point tDeadline);
    void Forget();

private:
    bool Next(XEvent* pEvent, Clock::time_point tDeadline);
    bool ShowsFrame(Window w);

    Display* m_pDisplay = nullptr;
    int m_nDamageEvent = 0;
    std::string m_sDisplay;
    std::string m_sTitle;
    Window m_game = 0;
};

}  // namespace xb
