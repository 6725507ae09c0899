// The game in a private X server, with or without a window manager: started
// under a frozen clock so that its board is known, its screen read back and
// checked against that board, and real input sent through XTest.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "xgame.h"
#include "skip.h"
#include "xharness.h"
#include "xwine.h"

namespace bw {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A frozen clock makes the seed, and so the board, known in advance.
constexpr std::uint32_t SEED = static_cast<std::uint32_t>(xh::FIXED_TIME);
constexpr int TOLERANCE = 6;

class GameWindow : public ::testing::Test {
protected:
    explicit GameWindow(bool bWindowManager = false) : m_bWindowManager(bWindowManager) {}

    void SetUp() override
    {
        std::string sWhy;
        m_pServer = xh::XServer::Start(m_bWindowManager, &sWhy);
        if (!m_pServer)
            SKIP_OR_FAIL(sWhy);
        if (!m_clock.Start(&sWhy))
            SKIP_OR_FAIL(sWhy);

        m_pScratch = std::make_unique<ScratchDir>("window");
        ASSERT_TRUE(m_pScratch->Ok());
        m_dir = m_pScratch->Path();
        std::string sError;
        ASSERT_TRUE(xg::CopyGamePictures(ASSETS_DIR, m_dir.string(), &sError)) << sError;
        ASSERT_TRUE(xg::LoadGamePictures(ASSETS_DIR, &m_sheet, &m_background, &sError)) << sError;
        m_board = xg::ScrambledBoard(SEED);
    }

    void TearDown() override
    {
        m_game.Stop();
        m_pServer.reset();
        m_pScratch.reset();
    }

    // Starts the game (argv[0] may be a wrapper such as valgrind) in the
    // fixed locale, or as extra says, and waits for its window.
    void Launch(const std::vector<std::string>& aPrefix = {}, const xh::Env& extra = {})
    {
        xh::Env env = xh::FixedLocale();
        env.insert(env.end(), m_clock.Environment().begin(), m_clock.Environment().end());
        env.push_back({"DISPLAY", m_pServer->Name()});
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<std::string> argv = aPrefix;
        argv.push_back(GAME_PATH);
        ASSERT_TRUE(m_game.Start(argv, env, m_dir.string(), LogPath()));
        m_xwGame = xh::FindWindow(*m_pServer, "Brindlewick", 60s);
        ASSERT_NE(m_xwGame, 0u) << "the game window never appeared";
    }

    std::string LogPath() const { return (m_dir / "game.log").string(); }

    xg::Screen Capture()
    {
        xh::Image client;
        EXPECT_TRUE(xh::Capture(*m_pServer, m_xwGame, &client));
        return xg::Screen(client);
    }

    // Waits until the screen shows exactly this board.
    ::testing::AssertionResult Shows(const xg::Board& board, std::chrono::milliseconds timeout = 15s)
    {
        xg::LampReport report;
        const bool bShown = xh::WaitFor(
            [&] {
                report = xg::CheckLamps(Capture(), board, m_sheet, m_background, TOLERANCE);
                return report.aErrors.empty() && report.nChecked == board.nCols * board.nRows;
            },
            timeout);
        if (bShown)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << report.aErrors.size() << " lamps differ";
        for (size_t i = 0; i < report.aErrors.size() && i < 5; i++)
            failure << "\n  " << report.aErrors[i];
        return failure;
    }

    // Asks for a client size, as a user dragging the frame would, and waits
    // until the window has it.
    bool ResizeClient(int nWidth, int nHeight)
    {
        XResizeWindow(m_pServer->Connection(), m_xwGame, static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
        XSync(m_pServer->Connection(), False);
        return xh::WaitFor(
            [&] {
                xh::Image client;
                return xh::Capture(*m_pServer, m_xwGame, &client) && client.width == nWidth && client.height == nHeight;
            },
            15s);
    }

    // Where lamp (nCol, nRow)'s middle is shown now, in client pixels.
    void LampOnScreen(int nCol, int nRow, int* pnX, int* pnY)
    {
        const xg::Screen screen = Capture();
        int nX = 0, nY = 0;
        xg::LampOrigin(m_board, nCol, nRow, &nX, &nY);
        *pnX = screen.ClientX(nX + 11);
        *pnY = screen.ClientY(nY + 11);
    }

    void ClickLamp(int nCol, int nRow, int nButton)
    {
        int nX = 0, nY = 0;
        LampOnScreen(nCol, nRow, &nX, &nY);
        ASSERT_TRUE(xh::Click(*m_pServer, m_xwGame, nX, nY, nButton));
    }

    void ExpectExit(int nWant, std::chrono::milliseconds timeout = 15s)
    {
        int nExit = -1;
        ASSERT_TRUE(m_game.WaitExit(timeout, &nExit)) << "the game did not end";
        EXPECT_EQ(nExit, nWant) << ReadLog();
    }

    std::string ReadLog() const
    {
        std::ifstream in(LogPath());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The warning box, once it has drawn its text: nobody answers a box
    // before they can read it.
    Window WaitForBox(const std::string& sCaption)
    {
        const Window xwBox = xh::FindWindow(*m_pServer, sCaption, 60s);
        if (xwBox == 0)
            return 0;
        const bool bDrawn = xh::WaitFor(
            [&] {
                xh::Image image;
                if (!xh::Capture(*m_pServer, xwBox, &image))
                    return false;
                int nDark = 0;
                for (std::uint32_t dwPixel : image.argb)
                    nDark += (dwPixel & 0xFF) < 0x60 && ((dwPixel >> 16) & 0xFF) < 0x60;
                return nDark > 200;
            },
            30s);
        return bDrawn ? xwBox : 0;
    }

    // Clicks the box's one button, at its bottom right: 88 x 28, 12 pixels in.
    bool ClickOk(Window xwBox)
    {
        xh::Rect rect;
        return xh::Geometry(*m_pServer, xwBox, &rect) &&
               xh::Click(*m_pServer, xwBox, rect.width - 12 - 44, rect.height - 24, 1);
    }

    // Makes background.jpg a picture of another size, so that a warning box comes first.
    void WrongSizedBackground()
    {
        ASSERT_EQ(xh::Run({"convert", ASSETS_DIR "/background.jpg", "-resize", "800x600!",
                           (m_dir / "background.jpg").string()},
                          {}, 30s),
                  0);
    }

    const bool m_bWindowManager;
    std::unique_ptr<xh::XServer> m_pServer;
    xh::FixedClock m_clock;  // its shared memory outlives the game, and goes after it
    xh::Process m_game;
    Window m_xwGame = 0;
    std::unique_ptr<ScratchDir> m_pScratch;
    fs::path m_dir;  // m_pScratch's: the game's working directory
    xh::Image m_sheet, m_background;
    xg::Board m_board;
};

// The same under twm, where focus follows the pointer and windows are framed.
class GameUnderTwm : public GameWindow {
protected:
    GameUnderTwm() : GameWindow(true) {}
};

}  // namespace bw
