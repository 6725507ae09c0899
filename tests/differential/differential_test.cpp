// The Linux build (our layer) and the Windows build (under Wine) draw the same
// frame for the same seed. Each runs in its own Xvfb with the clock frozen at
// the same second, so both scramble the same board.
//
// The two client areas differ (Wine without a window manager: 640 x 487; ours:
// 648 x 514), and each build stretches the back buffer over its own with its
// own filter. Both captures are therefore read in back-buffer pixels (the
// client pixel under each back-buffer pixel's centre), and each pixel is judged
// against the picture it comes from, within the colour range of its
// neighbourhood; text, drawn by different rasterisers, is compared by where
// it lies, not by its pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "skip.h"
#include "xgame.h"
#include "xharness.h"
#include "xwine.h"

using namespace std::chrono_literals;

namespace {

constexpr int TOLERANCE = 12;    // against the pictures: JPEG decoders and 8-bit blending
constexpr int DIFFERENCE = 24;   // between the builds, where the pictures are smooth
constexpr int TEXT_TOP = 374;    // rows holding the count line and the hints
constexpr int TEXT_BOTTOM = 424;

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
        if (!xg::LoadPicture(BW_ASSETS_DIR "/lamp.png", &m_sheet, &sWhy) ||
            !xg::LoadPicture(BW_ASSETS_DIR "/background.jpg", &m_background, &sWhy))
            FAIL() << sWhy;
        for (Build* pBuild : {&m_linux, &m_windows}) {
            pBuild->pServer = xh::XServer::Start(false, &sWhy);
            if (!pBuild->pServer)
                SKIP_OR_FAIL(sWhy);
        }
        if (!m_clock.Start(&sWhy))
            SKIP_OR_FAIL(sWhy);
        char szDir[] = "/tmp/bw-diff-XXXXXX";
        ASSERT_NE(::mkdtemp(szDir), nullptr);
        m_sDir = szDir;
        namespace fs = std::filesystem;
        fs::copy_file(BW_WINDOWS_EXE, m_sDir + "/brindlewick.exe");
        fs::copy_file(BW_ASSETS_DIR "/lamp.png", m_sDir + "/lamp.png");
        fs::copy_file(BW_ASSETS_DIR "/background.jpg", m_sDir + "/background.jpg");
        if (!m_prefix.Create(m_sDir + "/prefix", m_windows.pServer->Name(), m_clock.Environment(), 300s, &sWhy))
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
        std::error_code ec;
        if (!m_sDir.empty() && !HasFailure())
            std::filesystem::remove_all(m_sDir, ec);  // kept after a failure, for its logs and captures
    }

    // Starts one build and waits until its frame shows the predicted board.
    void Show(Build& build, const std::vector<std::string>& aArgs, const xh::Env& env)
    {
        const std::string sLog = m_sDir + "/" + build.szName + ".log";
        ASSERT_TRUE(build.game.Start(aArgs, env, m_sDir, sLog));
        build.window = xh::FindWindow(*build.pServer, "Brindlewick", 120s);
        ASSERT_NE(build.window, 0u) << build.szName << ": no window; see " << sLog;
        xg::LampReport report;
        const bool bShown = xh::WaitFor(
            [&] {
                if (!xh::Capture(*build.pServer, build.window, &build.frame))
                    return false;
                report = xg::CheckLamps(xg::Screen(build.frame), m_board, m_sheet, m_background, TOLERANCE);
                return report.aErrors.empty();
            },
            60s);
        xh::SavePpm(build.frame, m_sDir + "/" + build.szName + ".ppm");
        ASSERT_TRUE(bShown) << build.szName << ": " << report.aErrors.size() << " lamps differ from the board, first "
                            << (report.aErrors.empty() ? "" : report.aErrors[0]) << " (capture in " << m_sDir << ")";
    }

    xh::Image m_sheet;
    xh::Image m_background;
    xg::Board m_board;
    xh::FixedClock m_clock;
    std::string m_sDir;
    Build m_linux{"linux", nullptr, {}, 0, {}};
    Build m_windows{"windows", nullptr, {}, 0, {}};
    xh::WinePrefix m_prefix;  // last: its wineserver ends first, after TearDown has ended the games
};

bool InBoard(const xg::Board& board, int nX, int nY, int nMargin)
{
    int nLeft = 0, nTop = 0;
    xg::LampOrigin(board, 0, 0, &nLeft, &nTop);
    return nX >= nLeft - nMargin && nX < nLeft + xg::PITCH * board.nCols + nMargin && nY >= nTop - nMargin &&
           nY < nTop + xg::PITCH * board.nRows + nMargin;
}

TEST_F(Differential, BothBuildsDrawTheSameFrame)
{
    xh::Env linuxEnv = m_clock.Environment();
    linuxEnv.emplace_back("DISPLAY", m_linux.pServer->Name());
    ASSERT_NO_FATAL_FAILURE(Show(m_linux, {BW_LINUX_GAME}, linuxEnv));
    ASSERT_NO_FATAL_FAILURE(Show(m_windows, {"wine", "brindlewick.exe"}, m_prefix.Environment()));
    const xg::Screen onLinux(m_linux.frame), onWine(m_windows.frame);

    // Every lamp: both show the same cell (the board check above) and agree
    // with each other wherever the cell is flat enough for filters not to matter.
    for (int c = 0; c < m_board.nCols; c++) {
        for (int r = 0; r < m_board.nRows; r++) {
            EXPECT_EQ(xg::ShownState(onLinux, m_board, c, r, m_sheet, m_background, TOLERANCE), m_board.At(c, r));
            EXPECT_EQ(xg::ShownState(onWine, m_board, c, r, m_sheet, m_background, TOLERANCE), m_board.At(c, r));
        }
    }

    // The background, away from the board and the texts: both builds within the
    // picture's local colour range, and close to each other where it is smooth.
    int nOutside = 0, nApart = 0;
    std::string sFirst;
    for (int y = 1; y < xg::BB_HEIGHT - 1; y++) {
        for (int x = 1; x < xg::BB_WIDTH - 1; x++) {
            if (InBoard(m_board, x, y, 3) || (y >= TEXT_TOP && y < TEXT_BOTTOM))
                continue;
            xg::Range range;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    range.Add(m_background.At(x + dx, y + dy));
            const std::uint32_t dwLinux = onLinux.At(x, y), dwWine = onWine.At(x, y);
            const bool bOutside = !range.Holds(dwLinux, TOLERANCE) || !range.Holds(dwWine, TOLERANCE);
            xg::Range pair;
            pair.Add(dwLinux);
            pair.Add(dwWine);
            bool bApart = false;
            for (int i = 0; i < 3; i++)
                bApart = bApart || pair.anHi[i] - pair.anLo[i] > DIFFERENCE + (range.anHi[i] - range.anLo[i]);
            if ((bOutside || bApart) && sFirst.empty()) {
                char szFirst[128];
                std::snprintf(szFirst, sizeof szFirst, "(%d, %d): linux %s, windows %s, picture %s", x, y,
                              xg::Describe(dwLinux).c_str(), xg::Describe(dwWine).c_str(),
                              xg::Describe(m_background.At(x, y)).c_str());
                sFirst = szFirst;
            }
            nOutside += bOutside;
            nApart += bApart;
        }
    }
    EXPECT_EQ(nOutside, 0) << "background pixels off the picture, first " << sFirst;
    EXPECT_EQ(nApart, 0) << "background pixels the builds disagree on, first " << sFirst;

    // The count line: magenta in the same rows, starting at the same column.
    const xg::Extent countL = xg::FindColour(onLinux, xg::IsCountMagenta, 0, TEXT_TOP, xg::BB_WIDTH, TEXT_BOTTOM);
    const xg::Extent countW = xg::FindColour(onWine, xg::IsCountMagenta, 0, TEXT_TOP, xg::BB_WIDTH, TEXT_BOTTOM);
    ASSERT_FALSE(countL.Empty()) << "linux: no magenta count line";
    ASSERT_FALSE(countW.Empty()) << "windows: no magenta count line";
    EXPECT_NEAR(countL.top, countW.top, 3);
    EXPECT_NEAR(countL.bottom, countW.bottom, 3);
    EXPECT_NEAR(countL.left, countW.left, 3);

    // The hints: green in the same rows, and each hint starting in the same place.
    const xg::Extent hintsL = xg::FindColour(onLinux, xg::IsHintGreen, 0, TEXT_TOP, xg::BB_WIDTH, TEXT_BOTTOM);
    const xg::Extent hintsW = xg::FindColour(onWine, xg::IsHintGreen, 0, TEXT_TOP, xg::BB_WIDTH, TEXT_BOTTOM);
    ASSERT_FALSE(hintsL.Empty()) << "linux: no green hints";
    ASSERT_FALSE(hintsW.Empty()) << "windows: no green hints";
    EXPECT_NEAR(hintsL.top, hintsW.top, 3);
    EXPECT_NEAR(hintsL.bottom, hintsW.bottom, 3);
    EXPECT_GT(hintsL.top, countL.bottom);
    EXPECT_GT(hintsW.top, countW.bottom);
    for (int k = 0; k < m_board.nMoves && 40 * k < xg::BB_WIDTH; k++) {
        const int nRight = std::min(40 * k + 40, xg::BB_WIDTH);
        const xg::Extent l = xg::FindColour(onLinux, xg::IsHintGreen, 40 * k, TEXT_TOP, nRight, TEXT_BOTTOM);
        const xg::Extent w = xg::FindColour(onWine, xg::IsHintGreen, 40 * k, TEXT_TOP, nRight, TEXT_BOTTOM);
        ASSERT_FALSE(l.Empty() || w.Empty()) << "hint " << k << " missing in " << (l.Empty() ? "linux" : "windows");
        EXPECT_NEAR(l.left, w.left, 3) << "hint " << k;
    }
    // Neither build draws text colours anywhere else.
    for (const xg::Screen* pScreen : {&onLinux, &onWine}) {
        EXPECT_TRUE(xg::FindColour(*pScreen, xg::IsHintGreen, 0, 0, xg::BB_WIDTH, TEXT_TOP).Empty());
        EXPECT_TRUE(xg::FindColour(*pScreen, xg::IsCountMagenta, 0, 0, xg::BB_WIDTH, TEXT_TOP).Empty());
        EXPECT_TRUE(xg::FindColour(*pScreen, xg::IsHintGreen, 0, TEXT_BOTTOM, xg::BB_WIDTH, xg::BB_HEIGHT).Empty());
    }
}

}  // namespace
