// The game as a native Wayland client of a private headless sway, measured
// as under Xvfb: start-up against the bare SDL2 program, memory, threads,
// CPU and wake-ups at rest, and CPU per click.
#pragma once

#include <string>

namespace wb {

struct Figures {
    double dStartupMs = 0;
    double dBareStartupMs = 0;
    double dStartupRatio = 0;  // the median of the launch pairs' ratios
    double dPeakRssMb = 0;
    long nThreads = 0;
    double dIdleCpuPercent = 0;
    double dIdleWakeupsPerS = 0;
    double dClickCpuMs = 0;    // at 640 x 480, less the loop between clicks
    double dClickLoopMs = 0;   // what was taken off for that loop
};

enum class Outcome { MEASURED, NO_COMPOSITOR, FAILED };

// The game and the bare program (absolute paths) run with no X display;
// the game starts in sAssets. Unless MEASURED, *psWhy says why.
Outcome Measure(const std::string& sGame, const std::string& sAssets, const std::string& sBare, Figures* pFigures,
                std::string* psWhy);

}  // namespace wb
