// The game in a private X server, with or without a window manager: started
// under a frozen clock so that its board is known, its screen read back and
// checked against that board, and real input sent through XTest.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "skip.h"
#include "xgame.h"
#include "xgame_test.h"
#include "xharness.h"
#include "xwine.h"

namespace bw {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using xg::TOLERANCE;

class GameWindow : public xg::GameTest {
protected:
    explicit GameWindow(bool bWindowManager = false) : GameTest("window"), m_bWindowManager(bWindowManager) {}

    void SetUp() override
    {
        REQUIRE_XSERVER(m_pServer, m_bWindowManager);
        GameTest::SetUp();
    }

    void TearDown() override
    {
        m_game.Stop();
        m_pServer.reset();
        GameTest::TearDown();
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

    bool CaptureClient(xh::Image* pImage) override
    {
        const bool bCaptured = xh::Capture(*m_pServer, m_xwGame, pImage);
        EXPECT_TRUE(bCaptured);
        return bCaptured;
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

    const bool m_bWindowManager;
    std::unique_ptr<xh::XServer> m_pServer;
    Window m_xwGame = 0;
};

// The same under twm, where focus follows the pointer and windows are framed.
class GameUnderTwm : public GameWindow {
protected:
    GameUnderTwm() : GameWindow(true) {}
};

}  // namespace bw
