// The game's memory in a real window: valgrind's memcheck through the close
// path, and resident memory over a long idle spell and a long spell of clicks.
//
// The spells last BW_SOAK_SECONDS (20 by default, so that every test run
// keeps them working; `make soak` gives them ten minutes). Each prints
// "soak-rss-growth-kb: N": how much the resident set grew after warm-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game_fixture.h"
#include "proc_status.h"

using namespace bw;

namespace {

std::chrono::seconds SoakLength()
{
    const char* psz = std::getenv("BW_SOAK_SECONDS");
    const long n = psz ? std::strtol(psz, nullptr, 10) : 0;
    return std::chrono::seconds(n > 0 ? n : 20);
}

// Samples the resident set once a second while fnEachTick runs every 50 ms,
// for the soak's length. The first fifth (at most a minute) is warm-up:
// caches fill and the allocator settles. The growth is the largest sample
// after it, less the largest sample during it; none when the game ended.
std::optional<long> Soak(int nPid, const std::function<void()>& fnEachTick)
{
    const auto length = SoakLength();
    // In milliseconds: a fifth of a spell shorter than five seconds is no whole second.
    const auto warmUp =
        std::min<std::chrono::milliseconds>(std::chrono::milliseconds(length) / 5, std::chrono::seconds(60));
    const auto tStart = std::chrono::steady_clock::now();
    long nWarmPeak = 0, nLaterPeak = 0;
    auto tNextSample = tStart;
    for (auto tTick = tStart; tTick - tStart < length; tTick += std::chrono::milliseconds(50)) {
        std::this_thread::sleep_until(tTick);
        fnEachTick();
        if (tTick >= tNextSample) {
            const long nKb = ProcessStatusKb(nPid, "VmRSS");
            if (nKb < 0)
                return std::nullopt;
            long& nPeak = tTick - tStart < warmUp ? nWarmPeak : nLaterPeak;
            nPeak = std::max(nPeak, nKb);
            tNextSample += std::chrono::seconds(1);
        }
    }
    return nLaterPeak - nWarmPeak;
}

}  // namespace

TEST_F(GameWindow, MemcheckFindsNoErrorAndNoLeakThroughTheClosePath)
{
    if (std::system("valgrind --version >/dev/null 2>&1") != 0)
        SKIP_OR_FAIL("valgrind is not installed");
    const std::string sLog = (m_dir / "memcheck.log").string();
    Launch({"valgrind", "--error-exitcode=99", "--leak-check=full", "--errors-for-leak-kinds=definite",
            "--num-callers=40", "--suppressions=" VALGRIND_SUPPRESSIONS, "--log-file=" + sLog});
    ASSERT_TRUE(Shows(m_board, 120s));
    ASSERT_TRUE(xh::SendClose(*m_pServer, m_xwGame));
    int nExit = -1;
    ASSERT_TRUE(m_game.WaitExit(120s, &nExit)) << "the game did not end under valgrind";
    std::ifstream in(sLog);
    std::string sReport((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(nExit, 0) << sReport;
}

TEST_F(GameWindow, IdleTheResidentSetStaysFlat)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    const std::optional<long> nGrowth = Soak(m_game.Pid(), [] {});
    ASSERT_TRUE(nGrowth) << "the game ended during the soak";
    std::printf("idle soak of %lld s\nsoak-rss-growth-kb: %ld\n", static_cast<long long>(SoakLength().count()), *nGrowth);
    // Some pages of slack for the allocator; a leak per frame would pass that in seconds.
    EXPECT_LE(*nGrowth, 64);
    ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
    ExpectExit(0);
}

TEST_F(GameWindow, ClickedEvery50MsTheResidentSetStaysFlat)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    int anX[2], anY[2];
    LampOnScreen(1, 1, &anX[0], &anY[0]);
    LampOnScreen(m_board.nCols - 2, m_board.nRows - 2, &anX[1], &anY[1]);
    int nClicks = 0;
    auto clickNext = [&] {
        const int i = nClicks++ % 2;
        return xh::Click(*m_pServer, m_xwGame, anX[i], anY[i], 1);
    };
    const std::optional<long> nGrowth = Soak(m_game.Pid(), [&] { clickNext(); });
    ASSERT_TRUE(nGrowth) << "the game ended during the soak";
    std::printf("click soak of %lld s, %d clicks\nsoak-rss-growth-kb: %ld\n",
                static_cast<long long>(SoakLength().count()), nClicks, *nGrowth);
    EXPECT_LE(*nGrowth, 64);
    // Each of the two lamps clicked an even number of times: the scramble is back.
    while (nClicks % 4 != 0)
        ASSERT_TRUE(clickNext());
    EXPECT_TRUE(Shows(m_board)) << "a click was lost or counted twice";
    ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
    ExpectExit(0);
}
