// The game with a hostile picture in place of its lamp sheet or its
// background, under an address-space limit of 800000 kB: it opens its window,
// draws, peaks below 120 MB resident and ends with exit code 0 on Escape. A
// valid but huge picture also brings the size warning first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>

#include "game_fixture.h"
#include "proc_status.h"
#include "test_files.h"

using namespace bw;

namespace {

constexpr long PEAK_LIMIT_KB = 120 * 1024;

class HostilePictureInGame : public GameWindow, public ::testing::WithParamInterface<std::tuple<int, std::string>> {};

TEST_P(HostilePictureInGame, TheGameRunsWithinTheBoundAndEndsWithExitCodeZero)
{
    const auto& [nPicture, sName] = GetParam();
    const HostilePicture picture = HostilePictures().at(static_cast<std::size_t>(nPicture));
    SCOPED_TRACE(std::string(picture.pszName) + " as " + sName);
    ASSERT_TRUE(WriteBytes((m_dir / sName).string(), picture.data));

    Launch({"/bin/sh", "-c", "ulimit -v 800000 && exec \"$0\""});
    if (HasFatalFailure()) {
        ExpectExit(0);  // says how it ended
        return;
    }
    if (picture.nWidth != 0) {
        const Window xwBox = WaitForBox(sName);
        ASSERT_NE(xwBox, 0u) << "no size warning";
        ASSERT_TRUE(xh::Key(*m_pServer, xwBox, "Return"));
    }
    // The count line comes last in every frame.
    bool bDrawn = false;
    xh::WaitFor(
        [&] {
            xh::Image client;
            bDrawn = xh::Capture(*m_pServer, m_xwGame, &client) &&
                     !xg::FindColour(xg::Screen(client), xg::IsCountMagenta, 0, 370, 640, 400).Empty();
            return bDrawn || !m_game.Running();
        },
        30s);
    if (!bDrawn) {
        ADD_FAILURE() << "no frame was drawn";
        ExpectExit(0);
        return;
    }
    const long nPeakKb = ProcessStatusKb(m_game.Pid(), "VmHWM");  // the peak resident size
    EXPECT_GT(nPeakKb, 0);
    EXPECT_LT(nPeakKb, PEAK_LIMIT_KB);
    std::printf("%s as %s: the game peaked at %.1f MB resident\n", picture.pszName, sName.c_str(), nPeakKb / 1024.0);
    ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
    ExpectExit(0);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, std::string>>& info)
{
    const std::string& sName = std::get<1>(info.param);
    return "Picture" + std::to_string(std::get<0>(info.param)) + (sName == "lamp.png" ? "AsLampSheet" : "AsBackground");
}

INSTANTIATE_TEST_SUITE_P(Game, HostilePictureInGame,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(HostilePictures().size())),
                                            ::testing::Values(std::string("lamp.png"), std::string("background.jpg"))),
                         CaseName);

}  // namespace
