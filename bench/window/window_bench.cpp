// The game in a real X window: start-up against a bare SDL2 program, peak
// memory, threads, CPU and wake-ups while idle, click latency, and CPU per
// click at three client sizes; then the same game on Wayland
// (wayland_bench.h).
//
// The X figures come from one private Xvfb with a 3840 x 2160 screen, so
// that the window can be resized to fill it. A launch ends at the first damage after
// which the window shows something other than white (the first paint). A
// click is a button press sent with XTest over the board's middle lamp; it
// ends at the first damage of the game's window after it, which is the
// presented frame with the toggle: the game presents nothing while its frame
// does not change.
//
//   bench_window <brindlewick> <assets dir> <bench_bare_window>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "proc_status.h"
#include "wayland_bench.h"
#include "xbench.h"

namespace {

using namespace std::chrono_literals;
using xb::Clock;
using xb::CpuPercentOver;
using xb::Median;

constexpr const char* TITLE = "Brindlewick";

// Nearest rank: the smallest value that fraction dP of the values do not exceed.
double Percentile(std::vector<double> a, double dP)
{
    std::sort(a.begin(), a.end());
    const std::size_t nRank = static_cast<std::size_t>(dP * static_cast<double>(a.size()) + 0.999999);
    return a[std::clamp<std::size_t>(nRank, 1, a.size()) - 1];
}

// Waits until the game's window has had no damage for a quiet spell.
void Settle(xb::Watch& watch, std::chrono::milliseconds quiet)
{
    const auto tDeadline = Clock::now() + 5s;
    while (Clock::now() < tDeadline && watch.WaitDamage(std::min(tDeadline, Clock::now() + quiet))) {
    }
}

struct Click {
    double dLatencyMs = -1;  // press to the frame that shows it; -1: no frame came
    double dCpuMs = 0;       // the game's CPU for the press, its frame and the release, less idle
    double dSpanMs = 0;      // the span that CPU was taken over
};

class Clicker {
public:
    Clicker(xb::Watch& watch, int nPid) : m_watch(watch), m_nPid(nPid) {}

    // Points at the middle lamp (back-buffer pixel 321, 241, inside a lamp
    // on every board size) of the window as it is now.
    void Aim()
    {
        Display* pDisplay = m_watch.Connection();
        XWindowAttributes attrs;
        XGetWindowAttributes(pDisplay, m_watch.Game(), &attrs);
        const int nX = (2 * 321 + 1) * attrs.width / 1280, nY = (2 * 241 + 1) * attrs.height / 960;
        int nRootX = 0, nRootY = 0;
        Window child;
        XTranslateCoordinates(pDisplay, m_watch.Game(), DefaultRootWindow(pDisplay), nX, nY, &nRootX, &nRootY, &child);
        XTestFakeMotionEvent(pDisplay, -1, nRootX, nRootY, CurrentTime);
        XSync(pDisplay, False);
        Settle(m_watch, 100ms);
    }

    Click Once(double dIdlePercent)
    {
        Display* pDisplay = m_watch.Connection();
        m_watch.Forget();
        Click click;
        const std::int64_t n0 = ProcessCpuNs(m_nPid);
        const auto tStart = Clock::now();
        XTestFakeButtonEvent(pDisplay, 1, True, CurrentTime);
        XFlush(pDisplay);
        if (m_watch.WaitDamage(tStart + 2s))
            click.dLatencyMs = xb::MsSince(tStart);
        XTestFakeButtonEvent(pDisplay, 1, False, CurrentTime);
        XFlush(pDisplay);
        // The release and the loop's next passes belong to the click too.
        std::this_thread::sleep_for(40ms);
        const double dSpan = xb::MsSince(tStart);
        click.dSpanMs = dSpan;
        click.dCpuMs = static_cast<double>(ProcessCpuNs(m_nPid) - n0) / 1e6 - dIdlePercent / 100.0 * dSpan;
        return click;
    }

    // The loop's own CPU between clicks, to take off each click's: measured
    // just after a click's frame, with the pointer where the clicks come
    // from, as between clicks. The median of five spans: a click's frame costs about a
    // millisecond, which one span's slow spell on a shared host outweighs.
    double IdlePercentBetweenClicks()
    {
        std::vector<double> aPercent;
        for (int i = 0; i < 5; i++) {
            Once(0);
            aPercent.push_back(CpuPercentOver(m_nPid, 300ms));
        }
        return Median(aPercent);
    }

private:
    xb::Watch& m_watch;
    int m_nPid;
};

bool Resize(xb::Watch& watch, int nWidth, int nHeight)
{
    Display* pDisplay = watch.Connection();
    XMoveResizeWindow(pDisplay, watch.Game(), 0, 0, static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
    XSync(pDisplay, False);
    const auto tDeadline = Clock::now() + 5s;
    XWindowAttributes attrs{};
    while (Clock::now() < tDeadline) {
        XGetWindowAttributes(pDisplay, watch.Game(), &attrs);
        if (attrs.width == nWidth && attrs.height == nHeight)
            break;
        std::this_thread::sleep_for(5ms);
    }
    Settle(watch, 300ms);
    return attrs.width == nWidth && attrs.height == nHeight;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <brindlewick> <assets dir> <bench_bare_window>\n", argv[0]);
        return 2;
    }
    // The game starts in its assets folder: paths must not be relative.
    const std::string sGame = std::filesystem::absolute(argv[1]), sAssets = argv[2],
                      sBare = std::filesystem::absolute(argv[3]);

    std::string sWhy;
    const auto pServer = xh::XServer::Start(false, &sWhy, 3840, 2160);
    if (!pServer) {
        std::fprintf(stderr, "bench_window: %s\n", sWhy.c_str());
        return 1;
    }
    xb::Watch watch(pServer->Name());
    if (!watch.Ok()) {
        std::fprintf(stderr, "bench_window: no X connection with the DAMAGE extension\n");
        return 1;
    }
    int nEvent = 0, nError = 0, nMajor = 0, nMinor = 0;
    if (!XTestQueryExtension(watch.Connection(), &nEvent, &nError, &nMajor, &nMinor)) {
        std::fprintf(stderr, "bench_window: the X server has no XTEST extension\n");
        return 1;
    }

    // Start-up against the bare program; the last game stays.
    constexpr int LAUNCHES = 22;
    xh::Process game;
    xb::Startups startups;
    const char* pszNoFrame = xb::TimeStartups(
        LAUNCHES,
        [&](bool bGame, xh::Process* pProcess) {
            return bGame ? watch.LaunchToFirstFrame({sGame}, sAssets, TITLE, pProcess)
                         : watch.LaunchToFirstFrame({sBare, TITLE}, "", TITLE, pProcess);
        },
        &game, &startups);
    if (pszNoFrame != nullptr) {
        std::fprintf(stderr, "bench_window: the %s showed no frame\n", pszNoFrame);
        return 1;
    }
    const int nPid = game.Pid();
    const double dStartup = Median(startups.aGame), dBareStartup = Median(startups.aBare);

    // The game as it started: a 648 x 514 window.
    Settle(watch, 300ms);
    const long nPeakKb = ProcessStatusKb(nPid, "VmHWM");
    const long nThreads = ProcessStatusKb(nPid, "Threads");  // a count, not kB
    std::this_thread::sleep_for(500ms);
    // At rest: ten seconds of nothing, the game's CPU and its wake-ups.
    const std::int64_t nSwitches0 = ProcessContextSwitches(nPid);
    const auto tRest = Clock::now();
    const double dIdle = CpuPercentOver(nPid, 10s);
    const double dWakeups =
        static_cast<double>(ProcessContextSwitches(nPid) - nSwitches0) / (xb::MsSince(tRest) / 1000.0);

    Clicker clicker(watch, nPid);
    clicker.Aim();
    const double dIdleAimed = clicker.IdlePercentBetweenClicks();
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> gap(20, 45);  // spreads presses over the display's ticks
    std::vector<double> aLatency;
    constexpr int CLICKS = 200;
    for (int i = 0; i < CLICKS; i++) {
        const Click click = clicker.Once(dIdleAimed);
        if (click.dLatencyMs < 0) {
            std::fprintf(stderr, "bench_window: click %d showed no frame\n", i);
            return 1;
        }
        aLatency.push_back(click.dLatencyMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
    }

    struct Size {
        int nWidth, nHeight;
        double dCpuMs = 0;
        double dLoopMs = 0;  // what the loop between clicks took in a click's span, taken off
    };
    Size aSizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};
    for (Size& size : aSizes) {
        if (!Resize(watch, size.nWidth, size.nHeight)) {
            std::fprintf(stderr, "bench_window: the window did not take %d x %d\n", size.nWidth, size.nHeight);
            return 1;
        }
        clicker.Aim();
        const double dIdleHere = clicker.IdlePercentBetweenClicks();
        constexpr int SIZE_CLICKS = 40;
        std::vector<double> aCpu, aSpan;
        for (int i = 0; i < SIZE_CLICKS; i++) {
            const Click click = clicker.Once(dIdleHere);
            if (click.dLatencyMs < 0) {
                std::fprintf(stderr, "bench_window: a click at %d x %d showed no frame\n", size.nWidth,
                             size.nHeight);
                return 1;
            }
            aCpu.push_back(click.dCpuMs);
            aSpan.push_back(click.dSpanMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
        }
        size.dCpuMs = Median(aCpu);
        size.dLoopMs = dIdleHere / 100.0 * Median(aSpan);
    }
    const long nPeak4kKb = ProcessStatusKb(nPid, "VmHWM");
    game.Stop(2s);

    std::printf("startup-ms: %.0f (bare SDL2 window: %.0f)\n", dStartup, dBareStartup);
    std::printf("startup/sdl-window ratio: %.2f\n", Median(startups.aRatio));
    std::printf("peak-rss-mb: %.1f\n", static_cast<double>(nPeakKb) / 1024.0);
    std::printf("threads: %ld\n", nThreads);
    std::printf("idle-cpu-percent: %.2f\n", dIdle);
    std::printf("idle-wakeups-per-s: %.2f\n", dWakeups);
    std::printf("click-latency-ms p99: %.1f (median %.1f, %d clicks)\n", Percentile(aLatency, 0.99),
                Median(aLatency), CLICKS);
    for (const Size& size : aSizes)
        std::printf("click-cpu-ms %dx%d: %.2f (less the loop between clicks: %.2f)\n", size.nWidth, size.nHeight,
                    size.dCpuMs, size.dLoopMs);
    std::printf("peak-rss-mb 3840x2160: %.1f\n", static_cast<double>(nPeak4kKb) / 1024.0);
    std::fflush(stdout);

    // The same game on Wayland; a machine without sway still has the X figures.
    wb::Figures wayland;
    switch (wb::Measure(sGame, sAssets, sBare, &wayland, &sWhy)) {
    case wb::Outcome::NO_COMPOSITOR:
        std::fprintf(stderr, "bench_window: no Wayland figures: %s\n", sWhy.c_str());
        return 0;
    case wb::Outcome::FAILED:
        std::fprintf(stderr, "bench_window: on Wayland, %s\n", sWhy.c_str());
        return 1;
    case wb::Outcome::MEASURED:
        break;
    }
    std::printf("wayland-startup-ms: %.0f (bare SDL2 window: %.0f)\n", wayland.dStartupMs, wayland.dBareStartupMs);
    std::printf("wayland-startup/sdl-window ratio: %.2f\n", wayland.dStartupRatio);
    std::printf("wayland-peak-rss-mb: %.1f\n", wayland.dPeakRssMb);
    std::printf("wayland-threads: %ld\n", wayland.nThreads);
    std::printf("wayland-idle-cpu-percent: %.2f\n", wayland.dIdleCpuPercent);
    std::printf("wayland-idle-wakeups-per-s: %.2f\n", wayland.dIdleWakeupsPerS);
    std::printf("wayland-click-cpu-ms 640x480: %.2f (less the loop between clicks: %.2f)\n", wayland.dClickCpuMs,
                wayland.dClickLoopMs);
    return 0;
}
