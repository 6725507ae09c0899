// What the tests of the game in a real window share, on X11 and on Wayland:
// the game started under a frozen clock, so that its board is known, in a
// folder of the test's own holding its pictures, and its screen checked
// against that board. A fixture adds the display and how to capture from it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "scratch_dir.h"
#include "skip.h"
#include "xgame.h"
#include "xharness.h"
#include "xwine.h"

namespace xg {

// A frozen clock makes the seed, and so the board, known in advance.
constexpr std::uint32_t SEED = static_cast<std::uint32_t>(xh::FIXED_TIME);
constexpr int TOLERANCE = 6;

class GameTest : public ::testing::Test {
protected:
    // pszArea names the scratch folder.
    explicit GameTest(const char* pszArea) : m_pszArea(pszArea) {}

    // A fixture starts its display first, then calls this.
    void SetUp() override
    {
        std::string sWhy;
        if (!m_clock.Start(&sWhy))
            SKIP_OR_FAIL(sWhy);
        m_pScratch = std::make_unique<ScratchDir>(m_pszArea);
        ASSERT_TRUE(m_pScratch->Ok());
        m_dir = m_pScratch->Path();
        std::string sError;
        ASSERT_TRUE(CopyGamePictures(ASSETS_DIR, m_dir.string(), &sError)) << sError;
        ASSERT_TRUE(LoadGamePictures(ASSETS_DIR, &m_sheet, &m_background, &sError)) << sError;
        m_board = ScrambledBoard(SEED);
    }

    // A fixture stops the game and its display first, then calls this.
    void TearDown() override { m_pScratch.reset(); }

    // The game window's client area as the display shows it now.
    virtual bool CaptureClient(xh::Image* pImage) = 0;

    Screen Capture()
    {
        xh::Image client;
        CaptureClient(&client);
        return Screen(client);
    }

    // Waits until the screen shows exactly this board.
    ::testing::AssertionResult Shows(const Board& board, std::chrono::milliseconds timeout = std::chrono::seconds(15))
    {
        LampReport report;
        if (WaitForBoard([&](xh::Image* pClient) { return CaptureClient(pClient); }, board, m_sheet, m_background,
                         TOLERANCE, timeout, &report))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << report.aErrors.size() << " lamps differ";
        for (size_t i = 0; i < report.aErrors.size() && i < 5; i++)
            failure << "\n  " << report.aErrors[i];
        return failure;
    }

    void ExpectExit(int nWant, std::chrono::milliseconds timeout = std::chrono::seconds(15))
    {
        int nExit = -1;
        ASSERT_TRUE(m_game.WaitExit(timeout, &nExit)) << "the game did not end";
        EXPECT_EQ(nExit, nWant) << ReadLog();
    }

    std::string LogPath() const { return (m_dir / "game.log").string(); }

    std::string ReadLog() const
    {
        std::ifstream in(LogPath());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Makes background.jpg a picture of another size, so that a warning box comes first.
    void WrongSizedBackground()
    {
        ASSERT_EQ(xh::Run({"convert", ASSETS_DIR "/background.jpg", "-resize", "800x600!",
                           (m_dir / "background.jpg").string()},
                          {}, std::chrono::seconds(30)),
                  0);
    }

    const char* const m_pszArea;
    xh::FixedClock m_clock;  // its shared memory outlives the game, and goes after it
    xh::Process m_game;
    std::unique_ptr<ScratchDir> m_pScratch;
    std::filesystem::path m_dir;  // m_pScratch's: the game's working directory
    xh::Image m_sheet, m_background;
    Board m_board;
};

}  // namespace xg
