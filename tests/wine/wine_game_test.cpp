// The Windows build under Wine in a private Xvfb: its window, its frames and its input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "scratch_dir.h"
#include "skip.h"
#include "xgame.h"
#include "xharness.h"
#include "xwine.h"

using namespace std::chrono_literals;

namespace {

constexpr int TOLERANCE = 12;  // JPEG decoders and 8-bit blending differ by a few steps

struct Suite {
    ScratchDir dir{"wine", AnyTestFailed};  // first: it outlasts the wineserver; kept after a failure, for its logs
    std::unique_ptr<xh::XServer> pServer;
    xh::FixedClock clock;  // the seed: the board is known before the game starts
    xh::WinePrefix prefix;
    std::string sWhy;  // why the suite cannot run
    xh::Image sheet;
    xh::Image background;
    xg::Board board;
};
Suite* g_pSuite = nullptr;

class WineGame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_pSuite = new Suite;
        Suite& s = *g_pSuite;
        if (::access(BW_WINDOWS_EXE, R_OK) != 0) {
            s.sWhy = BW_WINDOWS_EXE " is missing: run `make windows`";
            return;
        }
        if (!xg::LoadGamePictures(BW_ASSETS_DIR, &s.sheet, &s.background, &s.sWhy))
            return;
        s.pServer = xh::XServer::Start(false, &s.sWhy);
        if (!s.pServer)
            return;
        if (!s.dir.Ok()) {
            s.sWhy = "no temporary directory";
            return;
        }
        // The game reads its pictures from its working directory.
        namespace fs = std::filesystem;
        fs::copy_file(BW_WINDOWS_EXE, s.dir.Path("brindlewick.exe"));
        if (!xg::CopyGamePictures(BW_ASSETS_DIR, s.dir.Path().string(), &s.sWhy) || !s.clock.Start(&s.sWhy) ||
            !s.prefix.Create(s.dir.Path("prefix"), s.pServer->Name(), s.clock.Environment(), 300s, &s.sWhy))
            return;
        std::printf("wineboot -i took %.1f s\n", s.prefix.BootSeconds());
        s.board = xg::ScrambledBoard(static_cast<std::uint32_t>(xh::FIXED_TIME));
    }

    static void TearDownTestSuite()
    {
        delete g_pSuite;  // ends the wineserver, the clock, then Xvfb, and removes the folder
        g_pSuite = nullptr;
    }

    void SetUp() override
    {
        if (!g_pSuite->sWhy.empty())
            SKIP_OR_FAIL(g_pSuite->sWhy);
    }

    void TearDown() override
    {
        // The way a player leaves; a signal would leave Wine's window to linger.
        if (m_window != 0 && m_game.Running()) {
            xh::Key(*g_pSuite->pServer, m_window, "Escape");
            m_game.WaitExit(30s, nullptr);
        }
        m_game.Stop();
        if (g_pSuite->pServer) {
            EXPECT_TRUE(NoGameWindow()) << "the game's window outlived the test";
        }
    }

    // The window goes a little after the process that start /wait waited for.
    static bool NoGameWindow()
    {
        return xh::WaitFor([] { return xh::FindWindow(*g_pSuite->pServer, "Brindlewick", 0ms) == 0; }, 30s);
    }

    // Starts the game and waits for its window; false (with a failure) when it never came.
    bool Launch()
    {
        const Suite& s = *g_pSuite;
        EXPECT_TRUE(NoGameWindow()) << "an earlier game's window is still there";
        const std::string sLog =
            s.dir.Path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
        // start /wait ends with the exit code Windows gives the game. The game's own
        // Unix process is not a reliable witness: after Escape it ends with a live
        // Direct3D device, and Wine's teardown of it on Mesa's software GL then
        // dies by a signal in about one run of three, after the code was set.
        EXPECT_TRUE(m_game.Start({"wine", "start", "/wait", "brindlewick.exe"}, s.prefix.Environment(),
                                 s.dir.Path().string(), sLog));
        // Wine's first start of a program in a new prefix takes many seconds.
        m_window = xh::FindWindow(*s.pServer, "Brindlewick", 120s);
        EXPECT_NE(m_window, 0u) << "no window titled Brindlewick; see " << sLog;
        return m_window != 0;
    }

    // Waits until every lamp shows the board's cell; reports what the last frame showed.
    void ExpectBoard(const xg::Board& board, const char* szWhen)
    {
        const Suite& s = *g_pSuite;
        xg::LampReport report;
        xh::Image frame;
        const bool bShown = xh::WaitFor(
            [&] {
                if (!xh::Capture(*s.pServer, m_window, &frame))
                    return false;
                report = xg::CheckLamps(xg::Screen(frame), board, s.sheet, s.background, TOLERANCE);
                return report.aErrors.empty();
            },
            60s);
        if (bShown)
            return;
        const std::string sShot = s.dir.Path(std::string(szWhen) + ".ppm");
        xh::SavePpm(frame, sShot);
        std::string sErrors;
        for (std::size_t i = 0; i < report.aErrors.size() && i < 8; i++)
            sErrors += "\n  " + report.aErrors[i];
        ADD_FAILURE() << szWhen << ": " << report.aErrors.size() << " of " << board.nCols * board.nRows
                      << " lamps differ from the predicted board (capture " << sShot << "):" << sErrors;
    }

    xh::Process m_game;
    Window m_window = 0;
};

TEST_F(WineGame, FirstFramesShowTheScrambledBoardHintsAndCountLine)
{
    if (!Launch())
        return;
    const Suite& s = *g_pSuite;

    // Without a window manager the X window is the client area alone.
    xh::Rect rect;
    ASSERT_TRUE(xh::Geometry(*s.pServer, m_window, &rect));
    EXPECT_GE(rect.width, xg::BB_WIDTH / 2);
    EXPECT_GE(rect.height, xg::BB_HEIGHT / 2);

    ExpectBoard(s.board, "first-frame");

    xh::Image frame;
    ASSERT_TRUE(xh::Capture(*s.pServer, m_window, &frame));
    const xg::Screen screen(frame);
    // The count line starts at (40, 380), the hints at (40k, 400); a 12-pixel font.
    const xg::Extent count = xg::FindColour(screen, xg::IsCountMagenta, 0, 370, xg::BB_WIDTH, 400);
    ASSERT_FALSE(count.Empty()) << "no magenta count line";
    EXPECT_GE(count.top, 380);
    EXPECT_LE(count.bottom, 395);
    EXPECT_NEAR(count.left, 41, 3);
    for (int k = 0; k < s.board.nMoves && 40 * k < xg::BB_WIDTH; k++) {
        const xg::Extent hint = xg::FindColour(screen, xg::IsHintGreen, 40 * k, 398, 40 * k + 12, 416);
        EXPECT_FALSE(hint.Empty()) << "no green at the start of hint " << k;
    }
    // Nothing green above the hints, nothing magenta outside the count line.
    EXPECT_TRUE(xg::FindColour(screen, xg::IsHintGreen, 0, 0, xg::BB_WIDTH, 398).Empty());
    EXPECT_TRUE(xg::FindColour(screen, xg::IsCountMagenta, 0, 0, xg::BB_WIDTH, 378).Empty());
    EXPECT_TRUE(xg::FindColour(screen, xg::IsCountMagenta, 0, 398, xg::BB_WIDTH, xg::BB_HEIGHT).Empty());
}

TEST_F(WineGame, LeftPressTogglesTheBlockAndRightPressRestores)
{
    if (!Launch())
        return;
    const Suite& s = *g_pSuite;
    ExpectBoard(s.board, "before-clicks");

    // Clicks land in client pixels; the game scales them back to the back buffer.
    xh::Image frame;
    ASSERT_TRUE(xh::Capture(*s.pServer, m_window, &frame));
    const xg::Screen screen(frame);
    auto clickLamp = [&](int nCol, int nRow, int nButton) {
        int nX = 0, nY = 0;
        xg::LampOrigin(s.board, nCol, nRow, &nX, &nY);
        ASSERT_TRUE(xh::Click(*s.pServer, m_window, screen.ClientX(nX + 11), screen.ClientY(nY + 11), nButton));
    };

    // A corner move toggles four lamps, an inner one nine; the moves add up.
    const int nMidCol = s.board.nCols / 2, nMidRow = s.board.nRows / 2;
    const xg::Board afterCorner = xg::Toggled(s.board, 0, 0);
    const xg::Board afterBoth = xg::Toggled(afterCorner, nMidCol, nMidRow);
    clickLamp(0, 0, 1);
    ExpectBoard(afterCorner, "after-corner-click");
    clickLamp(nMidCol, nMidRow, 1);
    ExpectBoard(afterBoth, "after-inner-click");

    clickLamp(nMidCol, nMidRow, 3);
    ExpectBoard(s.board, "after-right-click");
}

TEST_F(WineGame, EscapeAndTheCloseBoxEndWithExitCodeZero)
{
    const Suite& s = *g_pSuite;
    for (const bool bEscape : {true, false}) {
        SCOPED_TRACE(bEscape ? "Escape" : "WM_DELETE_WINDOW");
        if (!Launch())
            return;
        ExpectBoard(s.board, bEscape ? "before-escape" : "before-close");
        ASSERT_TRUE(bEscape ? xh::Key(*s.pServer, m_window, "Escape") : xh::SendClose(*s.pServer, m_window));
        int nExit = -1;
        ASSERT_TRUE(m_game.WaitExit(60s, &nExit)) << "the game did not end";
        EXPECT_EQ(nExit, 0);
    }
}

}  // namespace
