// The game in a real X window: real input through the X server, frames read
// back from the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "skip.h"
#include "xgame.h"
#include "xharness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A frozen clock makes the seed, and so the board, known in advance.
constexpr std::uint32_t SEED = 1000000000u;  // 2001-09-09 01:46:40 UTC
constexpr int TOLERANCE = 6;

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string sWhy;
        m_pServer = xh::XServer::Start(false, &sWhy);
        if (!m_pServer)
            SKIP_OR_FAIL(sWhy);
        if (access(FAKETIME_LIB, R_OK) != 0)
            SKIP_OR_FAIL(std::string("libfaketime is missing: ") + FAKETIME_LIB);

        m_dir = fs::temp_directory_path() / ("bw-window-" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        for (const char* pszName : {"background.jpg", "lamp.png"})
            fs::copy_file(fs::path(ASSETS_DIR) / pszName, m_dir / pszName);
        std::string sError;
        ASSERT_TRUE(xg::LoadPicture(ASSETS_DIR "/lamp.png", &m_sheet, &sError)) << sError;
        ASSERT_TRUE(xg::LoadPicture(ASSETS_DIR "/background.jpg", &m_background, &sError)) << sError;
        m_board = xg::ScrambledBoard(SEED);
    }

    void TearDown() override
    {
        m_game.Stop();
        m_pServer.reset();
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    // Starts the game and waits for its window.
    void Launch()
    {
        const xh::Env env = {{"DISPLAY", m_pServer->Name()},
                             {"LD_PRELOAD", FAKETIME_LIB},
                             {"FAKETIME", "2001-09-09 01:46:40"},
                             {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                             {"TZ", "UTC"}};
        ASSERT_TRUE(m_game.Start({GAME_PATH}, env, m_dir.string(), (m_dir / "game.log").string()));
        m_window = xh::FindWindow(*m_pServer, "Brindlewick", 30s);
        ASSERT_NE(m_window, 0u) << "the game window never appeared";
    }

    xg::Screen Capture()
    {
        xh::Image client;
        EXPECT_TRUE(xh::Capture(*m_pServer, m_window, &client));
        return xg::Screen(client);
    }

    // Waits until the screen shows exactly this board.
    ::testing::AssertionResult Shows(const xg::Board& board)
    {
        xg::LampReport report;
        const bool bShown = xh::WaitFor(
            [&] {
                report = xg::CheckLamps(Capture(), board, m_sheet, m_background, TOLERANCE);
                return report.errors.empty() && report.nChecked == board.nCols * board.nRows;
            },
            10s);
        if (bShown)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << report.errors.size() << " lamps differ";
        for (size_t i = 0; i < report.errors.size() && i < 5; i++)
            failure << "\n  " << report.errors[i];
        return failure;
    }

    void ClickLamp(int nCol, int nRow, int nButton)
    {
        const xg::Screen screen = Capture();
        int nX = 0, nY = 0;
        xg::LampOrigin(m_board, nCol, nRow, &nX, &nY);
        ASSERT_TRUE(xh::Click(*m_pServer, m_window, screen.ClientX(nX + 11), screen.ClientY(nY + 11), nButton));
    }

    void ExpectExit(int nWant)
    {
        int nExit = -1;
        ASSERT_TRUE(m_game.WaitExit(15s, &nExit)) << "the game did not end";
        EXPECT_EQ(nExit, nWant);
    }

    std::unique_ptr<xh::XServer> m_pServer;
    xh::Process m_game;
    Window m_window = 0;
    fs::path m_dir;
    xh::Image m_sheet, m_background;
    xg::Board m_board;
};

}  // namespace

TEST_F(GameWindow, FirstFrameShowsTheBoardHintsAndCount)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    const xg::Screen screen = Capture();
    const xg::Extent count = xg::FindColour(screen, xg::IsCountMagenta, 0, 370, 640, 400);
    EXPECT_FALSE(count.Empty()) << "no count line";
    EXPECT_GE(count.left, 38);
    const xg::Extent hints = xg::FindColour(screen, xg::IsHintGreen, 0, 395, 640, 420);
    EXPECT_FALSE(hints.Empty()) << "no hints";
    EXPECT_LE(hints.left, 3);
}

TEST_F(GameWindow, ClicksToggleTheBlockUnderThePointerAndRightClickRestores)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));

    ClickLamp(1, 1, 1);
    xg::Board after = xg::Toggled(m_board, 1, 1);
    ASSERT_TRUE(Shows(after));

    ClickLamp(m_board.nCols - 1, m_board.nRows - 1, 1);
    after = xg::Toggled(after, m_board.nCols - 1, m_board.nRows - 1);
    ASSERT_TRUE(Shows(after));

    ClickLamp(0, 0, 3);
    EXPECT_TRUE(Shows(m_board));
}

TEST_F(GameWindow, ClicksStillHitTheirLampAfterAResize)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    // Kept on the 1024 x 768 screen: a window partly off it cannot be captured.
    ASSERT_TRUE(xh::Run({"xdotool", "windowsize", std::to_string(m_window), "860", "590"},
                        {{"DISPLAY", m_pServer->Name()}}, 10s) == 0);
    ASSERT_TRUE(xh::WaitFor(
        [&] {
            xh::Image client;
            return xh::Capture(*m_pServer, m_window, &client) && client.width == 860;
        },
        10s));
    ASSERT_TRUE(Shows(m_board)) << "the stretched frame shows the same board";

    ClickLamp(2, 1, 1);
    EXPECT_TRUE(Shows(xg::Toggled(m_board, 2, 1)));
}

TEST_F(GameWindow, EscapeEndsWithExitCodeZero)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    xh::Key(*m_pServer, m_window, "Escape");  // the game may be gone before the release
    ExpectExit(0);
}

TEST_F(GameWindow, ClosingTheWindowEndsWithExitCodeZero)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    ASSERT_TRUE(xh::SendClose(*m_pServer, m_window));
    ExpectExit(0);
}

TEST_F(GameWindow, AWrongSizedBackgroundWarnsFirstThenTheGameGoesOn)
{
    ASSERT_EQ(xh::Run({"convert", ASSETS_DIR "/background.jpg", "-resize", "800x600!", (m_dir / "background.jpg").string()},
                      {}, 30s),
              0);
    Launch();
    const Window box = xh::FindWindow(*m_pServer, "background.jpg", 30s);
    ASSERT_NE(box, 0u) << "no warning box";
    // The board is not set up while the box is open: no frame has been drawn.
    // (The box may lie over the middle of the window; its corners are clear.)
    xh::Image client;
    ASSERT_TRUE(xh::Capture(*m_pServer, m_window, &client));
    for (auto [x, y] : {std::pair{2, 2}, std::pair{client.width - 3, client.height - 3}})
        EXPECT_EQ(client.At(x, y) & 0xFFFFFF, 0xFFFFFFu) << "still the white first paint at " << x << "," << y;

    xh::Key(*m_pServer, box, "Return");  // the box closes on the press; the release may find it gone
    ASSERT_TRUE(xh::WaitFor([&] { return xg::ShownState(Capture(), m_board, 0, 0, m_sheet, m_background, 40) >= 0; }, 15s))
        << "no board after the box was dismissed";
    xh::Key(*m_pServer, m_window, "Escape");  // the game may be gone before the release
    ExpectExit(0);
}

TEST_F(GameWindow, AMissingLampSheetShowsNoBoxAndNoLamps)
{
    fs::remove(m_dir / "lamp.png");
    Launch();
    // The background arrives, and no lamp is drawn over it.
    ASSERT_TRUE(xh::WaitFor(
        [&] {
            const xg::Screen screen = Capture();
            return !xg::FindColour(screen, xg::IsCountMagenta, 0, 370, 640, 400).Empty();
        },
        15s));
    const xg::Screen screen = Capture();
    for (int nCol = 0; nCol < m_board.nCols; nCol++)
        for (int nRow = 0; nRow < m_board.nRows; nRow++)
            EXPECT_EQ(xg::ShownState(screen, m_board, nCol, nRow, m_sheet, m_background, TOLERANCE), -1)
                << "lamp " << nCol << "," << nRow;
    EXPECT_EQ(xh::FindWindow(*m_pServer, "lamp.png", 1s), 0u) << "a missing file brings no box";
}
