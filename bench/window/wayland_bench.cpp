// The game on a private headless sway (tests/support/xwayland.h), as a native
// Wayland client with no X display.
//
// sway floats each new window at the size its client asks, as an X server
// without a window manager keeps it, so the game starts at 648 x 514 here
// too. A launch ends when a capture of the output shows something in the
// middle of the window other than white and the output's empty background;
// captures take a while, so the start-up figures are coarser than under
// Xvfb, the bare program's alike. A click is a press and release of the
// virtual pointer over the middle lamp; it is counted only when the lamp
// then shows otherwise than before.
#include "wayland_bench.h"

#include <cstdint>
#include <thread>
#include <vector>

#include "proc_status.h"
#include "xbench.h"
#include "xwayland.h"

namespace wb {

namespace {

using namespace std::chrono_literals;
using xb::Clock;

constexpr const char* TITLE = "Brindlewick";

// True when most of the middle of rect shows neither white nor the empty
// output's colour.
bool ShowsFrame(xw::Compositor& sway, const xh::Rect& rect, std::uint32_t dwEmpty)
{
    const xh::Rect middle{rect.x + rect.width / 4, rect.y + rect.height / 4, rect.width / 2, rect.height / 2};
    xh::Image image;
    if (!sway.Capture(middle, &image))
        return false;
    std::size_t nOther = 0;
    for (const std::uint32_t dwPixel : image.argb)
        nOther += dwPixel != dwEmpty && dwPixel != 0xFFFFFFFFu;
    return 2 * nOther > image.argb.size();
}

// Starts argv with no X display and waits for its window's first frame:
// the launch-to-first-frame time in ms, or -1.
double LaunchToFirstFrame(xw::Compositor& sway, const std::vector<std::string>& argv, const std::string& sDir,
                          std::uint32_t dwEmpty, xh::Process* pProcess, xw::View* pView)
{
    std::vector<std::string> aArgs = {"env", "-u", "DISPLAY"};
    aArgs.insert(aArgs.end(), argv.begin(), argv.end());
    const auto tStart = Clock::now();
    if (!pProcess->Start(aArgs, sway.Environment(), sDir, "/dev/null"))
        return -1;
    const auto tDeadline = tStart + 20s;
    while (Clock::now() < tDeadline && pProcess->Running()) {
        for (const xw::View& view : sway.Views())
            if (view.nPid == pProcess->Pid() && view.content.width > 0 && view.content.height > 0 &&
                ShowsFrame(sway, view.content, dwEmpty)) {
                *pView = view;
                return xb::MsSince(tStart);
            }
        // sway answers at once: asking without a pause would take its time
        // from the launch being measured.
        std::this_thread::sleep_for(1ms);
    }
    return -1;
}

// Waits, for a few seconds at most, until the process has a spell at rest.
void Settle(int nPid)
{
    const auto tDeadline = Clock::now() + 5s;
    while (Clock::now() < tDeadline && xb::CpuPercentOver(nPid, 300ms) > 0.5) {
    }
}

class Clicker {
public:
    Clicker(xw::Compositor& sway, int nPid) : m_sway(sway), m_nPid(nPid) {}

    // Points at the middle lamp (back-buffer pixel 321, 241, inside a lamp on
    // every board size) of the window as it is now.
    bool Aim(const xw::View& view)
    {
        m_nX = view.content.x + (2 * 321 + 1) * view.content.width / 1280;
        m_nY = view.content.y + (2 * 241 + 1) * view.content.height / 960;
        const bool bMoved = m_sway.MovePointer(m_nX, m_nY);
        Settle(m_nPid);
        return bMoved && Lamp(&m_lamp);
    }

    // The game's CPU over a click's span less dIdlePercent of it, in ms, or
    // -1 when the lamp did not change; the span goes to *pdSpanMs.
    double Once(double dIdlePercent, double* pdSpanMs = nullptr)
    {
        const std::int64_t n0 = ProcessCpuNs(m_nPid);
        const auto tStart = Clock::now();
        if (!m_sway.Click(m_nX, m_nY, 1))
            return -1;
        // The frame and the loop's next passes belong to the click too.
        std::this_thread::sleep_for(100ms);
        const double dSpan = xb::MsSince(tStart);
        const double dCpuMs = static_cast<double>(ProcessCpuNs(m_nPid) - n0) / 1e6 - dIdlePercent / 100.0 * dSpan;
        if (pdSpanMs != nullptr)
            *pdSpanMs = dSpan;
        // The screen may show it later than the span on a busy machine: that
        // is the compositor's time, not the game's.
        xh::Image lamp;
        if (!xh::WaitFor([&] { return Lamp(&lamp) && lamp.argb != m_lamp.argb; }, 5s))
            return -1;
        m_lamp = lamp;
        return dCpuMs;
    }

    // The loop's own CPU between clicks: the median of five spans, each just
    // after a click, as in the X benchmark.
    double IdlePercentBetweenClicks()
    {
        std::vector<double> aPercent;
        for (int i = 0; i < 5; i++) {
            Once(0);
            aPercent.push_back(xb::CpuPercentOver(m_nPid, 300ms));
        }
        return xb::Median(aPercent);
    }

private:
    // A few pixels up and to the left of the pointer: sway paints the cursor
    // into captures, below and to the right of its hot spot.
    bool Lamp(xh::Image* pImage) { return m_sway.Capture({m_nX - 5, m_nY - 5, 4, 4}, pImage); }

    xw::Compositor& m_sway;
    int m_nPid;
    int m_nX = 0, m_nY = 0;
    xh::Image m_lamp;
};

// Floats the window at this client size and waits until it has drawn at it.
bool Resize(xw::Compositor& sway, int nPid, xw::View* pView, int nWidth, int nHeight)
{
    if (!sway.Command("[con_id=" + std::to_string(pView->nId) + "] resize set " + std::to_string(nWidth) + " " +
                      std::to_string(nHeight)))
        return false;
    const bool bSized = xh::WaitFor(
        [&] { return sway.Refresh(pView) && pView->content.width == nWidth && pView->content.height == nHeight; }, 5s);
    Settle(nPid);
    return bSized;
}

}  // namespace

Outcome Measure(const std::string& sGame, const std::string& sAssets, const std::string& sBare, Figures* pFigures,
                std::string* psWhy)
{
    auto pSway = xw::Compositor::Start(psWhy);
    if (!pSway)
        return Outcome::NO_COMPOSITOR;
    xw::Compositor& sway = *pSway;
    xh::Image empty;
    if (!sway.Command(std::string("for_window [title=\"") + TITLE + "\"] floating enable") ||
        !sway.Capture({0, 0, 1, 1}, &empty)) {
        *psWhy = "sway does not float new windows or capture its output";
        return Outcome::NO_COMPOSITOR;
    }

    // Start-up, as under Xvfb.
    constexpr int LAUNCHES = 12;
    xh::Process game;
    xw::View view;
    xb::Startups startups;
    const char* pszNoFrame = xb::TimeStartups(
        LAUNCHES,
        [&](bool bGame, xh::Process* pProcess) {
            return bGame ? LaunchToFirstFrame(sway, {sGame}, sAssets, empty.argb[0], pProcess, &view)
                         : LaunchToFirstFrame(sway, {sBare, TITLE}, "", empty.argb[0], pProcess, &view);
        },
        &game, &startups);
    if (pszNoFrame != nullptr) {
        *psWhy = std::string("the ") + pszNoFrame + " showed no frame";
        return Outcome::FAILED;
    }
    const int nPid = game.Pid();
    pFigures->dStartupMs = xb::Median(startups.aGame);
    pFigures->dBareStartupMs = xb::Median(startups.aBare);
    pFigures->dStartupRatio = xb::Median(startups.aRatio);

    Settle(nPid);
    pFigures->dPeakRssMb = static_cast<double>(ProcessStatusKb(nPid, "VmHWM")) / 1024.0;
    pFigures->nThreads = ProcessStatusKb(nPid, "Threads");  // a count, not kB
    std::this_thread::sleep_for(500ms);
    const std::int64_t nSwitches0 = ProcessContextSwitches(nPid);
    const auto tRest = Clock::now();
    pFigures->dIdleCpuPercent = xb::CpuPercentOver(nPid, 10s);
    pFigures->dIdleWakeupsPerS =
        static_cast<double>(ProcessContextSwitches(nPid) - nSwitches0) / (xb::MsSince(tRest) / 1000.0);

    Clicker clicker(sway, nPid);
    if (!Resize(sway, nPid, &view, 640, 480) || !clicker.Aim(view)) {
        *psWhy = "the window did not take 640 x 480";
        return Outcome::FAILED;
    }
    const double dIdle = clicker.IdlePercentBetweenClicks();
    constexpr int CLICKS = 40;
    std::vector<double> aCpu, aSpan;
    for (int i = 0; i < CLICKS; i++) {
        double dSpan = 0;
        const double dCpu = clicker.Once(dIdle, &dSpan);
        if (dCpu < 0) {
            *psWhy = "a click at 640 x 480 changed nothing on the screen";
            return Outcome::FAILED;
        }
        aCpu.push_back(dCpu);
        aSpan.push_back(dSpan);
    }
    pFigures->dClickCpuMs = xb::Median(aCpu);
    pFigures->dClickLoopMs = dIdle / 100.0 * xb::Median(aSpan);
    game.Stop(2s);
    return Outcome::MEASURED;
}

}  // namespace wb
