// The game in a real X window: real input through the X server, frames read
// back from the screen.
#include <gtest/gtest.h>

#include <signal.h>

#include <utility>

#include "game_fixture.h"

using namespace bw;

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
    ASSERT_TRUE(ResizeClient(860, 590));
    ASSERT_TRUE(Shows(m_board)) << "the stretched frame shows the same board";

    ClickLamp(2, 1, 1);
    EXPECT_TRUE(Shows(xg::Toggled(m_board, 2, 1)));
}

TEST_F(GameWindow, EscapeEndsWithExitCodeZero)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
    ExpectExit(0);
}

TEST_F(GameWindow, ClosingTheWindowEndsWithExitCodeZero)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    ASSERT_TRUE(xh::SendClose(*m_pServer, m_xwGame));
    ExpectExit(0);
}

TEST_F(GameWindow, AWrongSizedBackgroundWarnsFirstThenTheGameGoesOn)
{
    WrongSizedBackground();
    Launch();
    const Window xwBox = WaitForBox("background.jpg");
    ASSERT_NE(xwBox, 0u) << "no warning box";
    // The board is not set up while the box is open: no frame has been drawn.
    // (The box may lie over the middle of the window; its corners are clear.)
    xh::Image client;
    ASSERT_TRUE(xh::Capture(*m_pServer, m_xwGame, &client));
    for (auto [x, y] : {std::pair{2, 2}, std::pair{client.width - 3, client.height - 3}})
        EXPECT_EQ(client.At(x, y) & 0xFFFFFF, 0xFFFFFFu) << "still the white first paint at " << x << "," << y;

    ASSERT_TRUE(xh::Key(*m_pServer, xwBox, "Return"));
    ASSERT_TRUE(xh::WaitFor([&] { return xg::ShownState(Capture(), m_board, 0, 0, m_sheet, m_background, 40) >= 0; }, 15s))
        << "no board after the box was dismissed";
    ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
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
    // A box would have come before the first frame: textures load before the loop runs.
    EXPECT_EQ(xh::FindWindow(*m_pServer, "lamp.png", 0ms), 0u) << "a missing file brings no box";
}

TEST_F(GameWindow, AnUncoveredWindowShowsItsFrameAgainWithoutInput)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    // Another client's window over the whole game, white, then gone: the
    // game, at rest, hears of it only through the exposure.
    Display* pDisplay = m_pServer->Connection();
    xh::Rect rect;
    ASSERT_TRUE(xh::Geometry(*m_pServer, m_xwGame, &rect));
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = WhitePixel(pDisplay, DefaultScreen(pDisplay));
    const Window xwCover = XCreateWindow(pDisplay, DefaultRootWindow(pDisplay), rect.x, rect.y,
                                        static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), 0,
                                        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                        &attrs);
    XMapRaised(pDisplay, xwCover);
    XSync(pDisplay, False);
    ASSERT_TRUE(xh::WaitFor(
        [&] {
            xh::Image image;
            return xh::Capture(*m_pServer, xwCover, &image) && (image.At(rect.width / 2, rect.height / 2) & 0xFFFFFF) == 0xFFFFFF;
        },
        15s));
    XDestroyWindow(pDisplay, xwCover);
    XSync(pDisplay, False);
    EXPECT_TRUE(Shows(m_board));
}

TEST_F(GameWindow, ATerminationSignalEndsTheGameAtRestWithExitCodeZero)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    // Nothing else arrives: the signal alone has to end the wait.
    ASSERT_EQ(::kill(m_game.Pid(), SIGTERM), 0);
    ExpectExit(0, 3s);
}
