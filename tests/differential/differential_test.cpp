// The Linux build (our layer) and the Windows build (under Wine) draw the same
// frame for the same seed. Each runs in its own Xvfb with the clock frozen at
// the same second, so both scramble the same board. Their client areas differ
// (Wine without a window manager: 640 x 487; ours: 648 x 514), and each
// stretches the back buffer over its own (frame_agreement.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "frame_agreement.h"
#include "scratch_dir.h"
#include "skip.h"
#include "xgame.h"
#include "xharness.h"
#include "xwine.h"

using namespace std::chrono_literals;

namespace {

struct Build {
    const char* szName;
    std::unique_ptr<xh::XServer> pServer;
    xh::Process game;
    Window window = 0;
    xh::Image frame;
};

class Differential : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string sWhy;
        for (const char* szFile : {BW_LINUX_GAME, BW_WINDOWS_EXE}) {
            if (::access(szFile, R_OK) != 0)
                SKIP_OR_FAIL(std::string(szFile) + " is missing: run `make build windows`");
        }
        if (!xg::LoadGamePictures(BW_ASSETS_DIR, &m_sheet, &m_background, &sWhy))
            FAIL() << sWhy;
        for (Build* pBuild : {&m_linux, &m_windows}) {
            pBuild->pServer = xh::XServer::Start(false, &sWhy);
            if (!pBuild->pServer)
                SKIP_OR_FAIL(sWhy);
        }
        if (!m_clock.Start(&sWhy))
            SKIP_OR_FAIL(sWhy);
        ASSERT_TRUE(m_dir.Ok());
        namespace fs = std::filesystem;
        fs::copy_file(BW_WINDOWS_EXE, m_dir.Path("brindlewick.exe"));
        ASSERT_TRUE(xg::CopyGamePictures(BW_ASSETS_DIR, m_dir.Path().string(), &sWhy)) << sWhy;
        if (!m_prefix.Create(m_dir.Path("prefix"), m_windows.pServer->Name(), m_clock.Environment(), 300s, &sWhy))
            SKIP_OR_FAIL(sWhy);
        m_board = xg::ScrambledBoard(static_cast<std::uint32_t>(xh::FIXED_TIME));
    }

    void TearDown() override
    {
        for (Build* pBuild : {&m_linux, &m_windows}) {
            if (pBuild->window != 0 && pBuild->game.Running()) {
                xh::Key(*pBuild->pServer, pBuild->window, "Escape");
                pBuild->game.WaitExit(30s, nullptr);
            }
            pBuild->game.Stop();
        }
    }

    // Starts one build and waits until its frame shows the predicted board.
    void Show(Build& build, const std::vector<std::string>& aArgs, const xh::Env& env)
    {
        const std::string sLog = m_dir.Path(std::string(build.szName) + ".log");
        ASSERT_TRUE(build.game.Start(aArgs, env, m_dir.Path().string(), sLog));
        build.window = xh::FindWindow(*build.pServer, "Brindlewick", 120s);
        ASSERT_NE(build.window, 0u) << build.szName << ": no window; see " << sLog;
        xg::LampReport report;
        const bool bShown = xh::WaitFor(
            [&] {
                if (!xh::Capture(*build.pServer, build.window, &build.frame))
                    return false;
                report = xg::CheckLamps(xg::Screen(build.frame), m_board, m_sheet, m_background, FRAME_TOLERANCE);
                return report.aErrors.empty();
            },
            60s);
        xh::SavePpm(build.frame, m_dir.Path(std::string(build.szName) + ".ppm"));
        ASSERT_TRUE(bShown) << build.szName << ": " << report.aErrors.size() << " lamps differ from the board, first "
                            << (report.aErrors.empty() ? "" : report.aErrors[0]) << " (capture in "
                            << m_dir.Path().string() << ")";
    }

    xh::Image m_sheet;
    xh::Image m_background;
    xg::Board m_board;
    xh::FixedClock m_clock;
    ScratchDir m_dir{"diff", AnyTestFailed};  // kept after a failure, for its logs and captures
    Build m_linux{"linux", nullptr, {}, 0, {}};
    Build m_windows{"windows", nullptr, {}, 0, {}};
    xh::WinePrefix m_prefix;  // last: its wineserver ends first, after TearDown has ended the games
};


TEST_F(Differential, BothBuildsDrawTheSameFrame)
{
    xh::Env linuxEnv = xh::FixedLocale();
    linuxEnv.insert(linuxEnv.end(), m_clock.Environment().begin(), m_clock.Environment().end());
    linuxEnv.emplace_back("DISPLAY", m_linux.pServer->Name());
    ASSERT_NO_FATAL_FAILURE(Show(m_linux, {BW_LINUX_GAME}, linuxEnv));
    ASSERT_NO_FATAL_FAILURE(Show(m_windows, {"wine", "brindlewick.exe"}, m_prefix.Environment()));
    const xg::Screen onLinux(m_linux.frame), onWine(m_windows.frame);
    ExpectSameFrame({"linux", &onLinux}, {"windows", &onWine}, m_board, m_sheet, m_background);
}

}  // namespace
