// The game as a native Wayland client of a headless sway, with no X display:
// its first frame against the program's own, clicks, keys, the compositor's
// close and resizes, tiled and floating, and the warning box.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "reference_frame.h"
#include "skip.h"
#include "xgame.h"
#include "xgame_test.h"
#include "xwayland.h"
#include "xwine.h"

namespace {

using namespace std::chrono_literals;

class WaylandGame : public xg::GameTest {
protected:
    explicit WaylandGame(bool bXwayland = false) : GameTest("wayland"), m_bXwayland(bXwayland) {}

    void SetUp() override
    {
        std::string sWhy;
        m_pSway = xw::Compositor::Start(&sWhy, m_bXwayland);
        if (!m_pSway)
            SKIP_OR_FAIL(sWhy);
        GameTest::SetUp();
    }

    void TearDown() override
    {
        m_game.Stop();
        m_pSway.reset();
        GameTest::TearDown();
    }

    // Starts the game, with no X display to fall back on unless sway runs
    // Xwayland, and waits for its window.
    void Launch()
    {
        xh::Env env = m_clock.Environment();
        const xh::Env& wayland = m_pSway->Environment();
        env.insert(env.end(), wayland.begin(), wayland.end());
        std::vector<std::string> aArgs = {"env", "-u", "DISPLAY", GAME_PATH};
        if (m_bXwayland) {
            env.push_back({"DISPLAY", m_pSway->XDisplay()});
            aArgs = {GAME_PATH};
        }
        ASSERT_TRUE(m_game.Start(aArgs, env, m_dir.string(), LogPath()));
        ASSERT_TRUE(m_pSway->FindView("Brindlewick", 60s, &m_view)) << "the game window never appeared\n" << ReadLog();
    }

    // The client area as the output shows it now, read where sway says the
    // window is at this moment.
    bool CaptureClient(xh::Image* pImage) override
    {
        return m_pSway->Refresh(&m_view) && m_pSway->Capture(m_view.content, pImage);
    }

    // Waits until the client area is this frame to the pixel; the last
    // capture that differed is kept as sSaveAs in the scratch folder.
    ::testing::AssertionResult ShowsFrame(const std::vector<std::uint32_t>& aFrame, const std::string& sSaveAs,
                                          std::chrono::milliseconds timeout)
    {
        xh::Image client;
        int nDiffer = 0, nFirst = -1;
        const bool bSame = xh::WaitFor(
            [&] {
                if (!CaptureClient(&client) || client.argb.size() != aFrame.size()) {
                    nDiffer = -1;
                    return false;
                }
                nDiffer = 0;
                for (std::size_t i = 0; i < aFrame.size(); i++)
                    if ((client.argb[i] ^ aFrame[i]) & 0xFFFFFF && nDiffer++ == 0)
                        nFirst = static_cast<int>(i);
                return nDiffer == 0;
            },
            timeout);
        if (bSame)
            return ::testing::AssertionSuccess();
        if (nDiffer < 0)
            return ::testing::AssertionFailure() << "no capture of the window at 640 x 480";
        xh::SavePpm(client, (m_dir / sSaveAs).string());
        return ::testing::AssertionFailure() << nDiffer << " pixels differ, the first at (" << nFirst % xg::BB_WIDTH
                                             << ", " << nFirst / xg::BB_WIDTH << ")";
    }

    // Floats the window with this client size, as a user dragging a floating
    // window's edge would, and waits until the window has drawn at it. The
    // window must have drawn at its tiled size first: sway sizes a floating
    // window to what its client commits, and a frame for the tiled size
    // committed after the float would take the window back to that size.
    ::testing::AssertionResult FloatAt(int nWidth, int nHeight)
    {
        if (!m_pSway->Command("[con_id=" + std::to_string(m_view.nId) + "] floating enable, resize set " +
                              std::to_string(nWidth) + " " + std::to_string(nHeight) + ", move position 20 20"))
            return ::testing::AssertionFailure() << "sway refused the floating size";
        const bool bSized = xh::WaitFor(
            [&] {
                xh::Image client;
                return CaptureClient(&client) && m_view.bFloating && client.width == nWidth &&
                       client.height == nHeight;
            },
            15s);
        if (!bSized)
            return ::testing::AssertionFailure() << "the window is " << m_view.content.width << " x "
                                                 << m_view.content.height << (m_view.bFloating ? ", floating" : ", tiled");
        return ::testing::AssertionSuccess();
    }

    void ClickLamp(int nCol, int nRow, int nButton)
    {
        const xg::Screen screen = Capture();
        int nX = 0, nY = 0;
        xg::LampOrigin(m_board, nCol, nRow, &nX, &nY);
        ASSERT_TRUE(m_pSway->Click(m_view.content.x + screen.ClientX(nX + 11), m_view.content.y + screen.ClientY(nY + 11),
                                   nButton));
        ASSERT_TRUE(m_pSway->Park());
    }

    // The warning box, once the output shows its text on its white body:
    // sway lists a window before its first frame is on screen, and the
    // output's own background is dark grey.
    bool WaitForBox(const std::string& sCaption, xw::View* pBox)
    {
        if (!m_pSway->FindView(sCaption, 60s, pBox))
            return false;
        return xh::WaitFor(
            [&] {
                xh::Image image;
                if (!m_pSway->Refresh(pBox) || !m_pSway->Capture(pBox->content, &image))
                    return false;
                int nDark = 0, nWhite = 0;
                for (std::uint32_t dwPixel : image.argb) {
                    nDark += (dwPixel & 0xFF) < 0x60 && ((dwPixel >> 16) & 0xFF) < 0x60;
                    nWhite += (dwPixel & 0xFFFFFF) == 0xFFFFFF;
                }
                return nDark > 200 && nWhite > image.width * 20;
            },
            30s);
    }

    const bool m_bXwayland;
    std::unique_ptr<xw::Compositor> m_pSway;
    xw::View m_view;
};

TEST_F(WaylandGame, TheFirstFrameIsTheProgramsOwnAndTheWindowIsNamedForTheLauncher)
{
    Launch();
    EXPECT_EQ(m_view.sAppId, APP_ID);
    ASSERT_TRUE(Shows(m_board)) << "tiled";
    // At the back buffer's own size the stretch copies: the screen is the frame.
    ASSERT_TRUE(FloatAt(xg::BB_WIDTH, xg::BB_HEIGHT));
    std::vector<std::uint32_t> aReference;
    ASSERT_TRUE(bw::ReferenceFrame(m_dir.string(), bw::StateOf(m_board, 0), &aReference));
    EXPECT_TRUE(ShowsFrame(aReference, "first.ppm", 15s)) << "against the program's own frame";
}

// Corners and the middle, tiled at the output's size; then a right click
// restores the scrambled board.
TEST_F(WaylandGame, ClicksToggleTheBlockUnderThePointerAndRightClickRestores)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    const int nLastCol = m_board.nCols - 1, nLastRow = m_board.nRows - 1;
    xg::Board expected = m_board;
    for (const auto& [nCol, nRow] : {std::pair{1, 1}, std::pair{nLastCol, nLastRow}, std::pair{0, nLastRow},
                                     std::pair{nLastCol, 0}, std::pair{nLastCol / 2, nLastRow / 2}}) {
        SCOPED_TRACE("lamp " + std::to_string(nCol) + "," + std::to_string(nRow));
        ClickLamp(nCol, nRow, 1);
        expected = xg::Toggled(expected, nCol, nRow);
        ASSERT_TRUE(Shows(expected));
    }
    ClickLamp(0, 0, 3);
    EXPECT_TRUE(Shows(m_board));
}

TEST_F(WaylandGame, ClicksHitTheirLampTiledAndAfterFloatingResizes)
{
    Launch();
    ASSERT_TRUE(Shows(m_board)) << "tiled, at " << m_view.content.width << " x " << m_view.content.height;
    ClickLamp(2, 1, 1);
    xg::Board expected = xg::Toggled(m_board, 2, 1);
    ASSERT_TRUE(Shows(expected));
    for (const auto& [nWidth, nHeight] : {std::pair{900, 500}, std::pair{333, 611}, std::pair{1100, 700}}) {
        SCOPED_TRACE(std::to_string(nWidth) + " x " + std::to_string(nHeight));
        ASSERT_TRUE(FloatAt(nWidth, nHeight));
        ASSERT_TRUE(Shows(expected)) << "the stretched frame shows the same board";
        ClickLamp(4, 2, 1);
        expected = xg::Toggled(expected, 4, 2);
        ASSERT_TRUE(Shows(expected));
    }
}

// Clicks as fast as the pointer sends them: each frame changes only a few
// rows, shown from whichever buffer the compositor has let go of, which must
// first catch up on the rows it missed. At the back buffer's size the screen
// is the frame, so the outcome is checked pixel for pixel.
TEST_F(WaylandGame, FiveHundredClicksAsFastAsTheyComeEndOnTheProgramsOwnFrame)
{
    Launch();
    ASSERT_TRUE(Shows(m_board)) << "tiled";
    ASSERT_TRUE(FloatAt(xg::BB_WIDTH, xg::BB_HEIGHT));
    ASSERT_TRUE(Shows(m_board));
    constexpr int CLICKS = 500;
    xg::Board expected = m_board;
    for (int k = 0; k < CLICKS; k++) {
        const int nCol = (k * 7) % m_board.nCols, nRow = (k * 3) % m_board.nRows;
        int nX = 0, nY = 0;
        xg::LampOrigin(m_board, nCol, nRow, &nX, &nY);
        ASSERT_TRUE(m_pSway->Click(m_view.content.x + nX + 11, m_view.content.y + nY + 11, 1));
        expected = xg::Toggled(expected, nCol, nRow);
    }
    ASSERT_TRUE(m_pSway->Park());
    std::vector<std::uint32_t> aReference;
    ASSERT_TRUE(bw::ReferenceFrame(m_dir.string(), bw::StateOf(expected, CLICKS), &aReference));
    EXPECT_TRUE(ShowsFrame(aReference, "clicks.ppm", 20s)) << "against the frame of " << CLICKS << " counted clicks";
}

TEST_F(WaylandGame, EscapeEndsWithExitCodeZero)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    ASSERT_TRUE(m_pSway->Key("Escape"));
    ExpectExit(0);
}

TEST_F(WaylandGame, TheCompositorsCloseEndsWithExitCodeZero)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    ASSERT_TRUE(m_pSway->Command("[con_id=" + std::to_string(m_view.nId) + "] kill"));
    ExpectExit(0);
}

// The box floats over its owner as its dialog, and holds the input until
// its button is clicked.
TEST_F(WaylandGame, AWrongSizedBackgroundWarnsFirstInAModalBoxThenTheGameGoesOn)
{
    WrongSizedBackground();
    Launch();
    xw::View box;
    ASSERT_TRUE(WaitForBox("background.jpg", &box)) << "no warning box\n" << ReadLog();
    EXPECT_TRUE(box.bFloating) << "the box is tiled beside its owner, not its dialog";
    EXPECT_EQ(box.sAppId, APP_ID);
    ASSERT_TRUE(m_pSway->Click(box.content.x + box.content.width - 12 - 44, box.content.y + box.content.height - 24, 1));
    ASSERT_TRUE(m_pSway->Park());
    ASSERT_TRUE(xh::WaitFor([&] { return xg::ShownState(Capture(), m_board, 0, 0, m_sheet, m_background, 40) >= 0; },
                            15s))
        << "no board after the box was dismissed; the game " << (m_game.Running() ? "runs" : "has ended") << "\n"
        << ReadLog();
    EXPECT_TRUE(Shows(m_board));
    ASSERT_TRUE(m_pSway->Key("Escape"));
    ExpectExit(0);
}

// A session's end while the box is up closes both windows without asking
// the compositor to activate either: sway 1.7 crashed when an activation
// reached it for a toplevel already destroyed.
TEST_F(WaylandGame, SigtermWhileTheBoxIsUpEndsTheGameAndLeavesTheCompositorRunning)
{
    WrongSizedBackground();
    Launch();
    xw::View box;
    ASSERT_TRUE(WaitForBox("background.jpg", &box)) << "no warning box\n" << ReadLog();
    ASSERT_EQ(::kill(m_game.Pid(), SIGTERM), 0);
    ExpectExit(0);
    EXPECT_TRUE(m_pSway->Command("nop")) << "sway no longer answers";
    EXPECT_TRUE(m_pSway->Running());
}

// With an X display too, SDL picks X11, through sway's Xwayland.
class XwaylandGame : public WaylandGame {
protected:
    XwaylandGame() : WaylandGame(true) {}
};

TEST_F(XwaylandGame, WithAnXDisplayTooTheGameRunsThroughXwaylandNamedForTheLauncher)
{
    Launch();
    EXPECT_EQ(m_view.sClass, APP_ID);
    EXPECT_TRUE(m_view.sAppId.empty()) << "a native Wayland window, app id " << m_view.sAppId;
    ASSERT_TRUE(Shows(m_board));
    ClickLamp(1, 1, 1);
    ASSERT_TRUE(Shows(xg::Toggled(m_board, 1, 1)));
    ASSERT_TRUE(m_pSway->Key("Escape"));
    ExpectExit(0);
}

}  // namespace
