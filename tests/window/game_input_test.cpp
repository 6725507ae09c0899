// The game's input and ending in a real X server as an attacker-minded user
// drives it: under a window manager whose focus follows the pointer, through
// the warning box, resize storms, click storms, and another client destroying
// its window. Every path ends with exit code 0.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "game_fixture.h"
#include "reference_frame.h"

using namespace bw;

namespace {

// A point on the screen outside the window's frame.
void PointOutside(const xh::XServer& server, Window xw, int* pnX, int* pnY)
{
    xh::Rect rect;
    ASSERT_TRUE(xh::Geometry(server, xw, &rect));
    *pnX = rect.x + rect.width + 40 < 1024 ? 1020 : 3;
    *pnY = 765;
    ASSERT_FALSE(*pnX >= rect.x - 30 && *pnX < rect.x + rect.width + 30 && *pnY >= rect.y - 30 &&
                 *pnY < rect.y + rect.height + 30)
        << "the window covers the whole screen";
}

}  // namespace

TEST_F(GameWindow, AWindowDestroyedByAnotherClientEndsWithExitCodeZero)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    // What xdotool windowclose does: the window is simply gone.
    XDestroyWindow(m_pServer->Connection(), m_xwGame);
    XSync(m_pServer->Connection(), False);
    ExpectExit(0);
}

TEST_F(GameUnderTwm, EscapeStillEndsTheGameAfterThePointerLeavesAndComesBack)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    ASSERT_TRUE(xh::MovePointer(*m_pServer, m_xwGame, 200, 150));
    int nX = 0, nY = 0;
    ASSERT_NO_FATAL_FAILURE(PointOutside(*m_pServer, m_xwGame, &nX, &nY));
    Display* pDisplay = m_pServer->Connection();
    ASSERT_TRUE(xh::MovePointer(*m_pServer, DefaultRootWindow(pDisplay), nX, nY));
    // twm hands the focus back to the pointer when it leaves; once it has,
    // keys go to whatever window the pointer is in, with no FocusIn for it.
    ASSERT_TRUE(xh::WaitFor(
        [&] {
            Window xwFocus = 0;
            int nRevert = 0;
            XGetInputFocus(pDisplay, &xwFocus, &nRevert);
            return xwFocus == PointerRoot;
        },
        10s))
        << "twm kept the focus on the window";
    ASSERT_TRUE(xh::MovePointer(*m_pServer, m_xwGame, 200, 150));
    ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
    ExpectExit(0, 5s);
}

TEST_F(GameUnderTwm, TheWarningBoxsButtonThenEscapeEndWithExitCodeZero)
{
    WrongSizedBackground();
    Launch();
    const Window xwBox = WaitForBox("background.jpg");
    ASSERT_NE(xwBox, 0u) << "no warning box";
    ASSERT_TRUE(ClickOk(xwBox));
    ASSERT_TRUE(xh::WaitFor([&] { return xg::ShownState(Capture(), m_board, 0, 0, m_sheet, m_background, 40) >= 0; }, 15s))
        << "no board after the box was dismissed";
    ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
    ExpectExit(0, 5s);
}

// Sizes from a pixel to far beyond the screen, with the pointer left where
// the shrinking window's edge and frame pass over it.
TEST_F(GameUnderTwm, AfterTwoHundredResizesClicksHitTheirLampAndEscapeWorks)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    ASSERT_TRUE(xh::MovePointer(*m_pServer, m_xwGame, 60, 40));
    Display* pDisplay = m_pServer->Connection();
    const std::pair<int, int> aSizes[] = {{1, 1}, {4000, 3000}, {2, 700}, {900, 1}, {640, 480},
                                          {61, 41}, {1024, 768}, {59, 39}, {300, 200}, {3000, 2}};
    for (int i = 0; i < 200; i++) {
        const auto [nWidth, nHeight] = aSizes[i % std::size(aSizes)];
        XResizeWindow(pDisplay, m_xwGame, static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
        XFlush(pDisplay);
    }
    ASSERT_TRUE(ResizeClient(860, 590)) << "the last size never took";
    ASSERT_TRUE(Shows(m_board)) << "the stretched frame shows the board";

    ClickLamp(2, 1, 1);
    EXPECT_TRUE(Shows(xg::Toggled(m_board, 2, 1)));
    ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
    ExpectExit(0, 5s);
}

// With the client area the back buffer's size, the screen is the frame
// itself, so the storm's outcome can be checked pixel for pixel.
TEST_F(GameWindow, TwoThousandClicksAsFastAsTheyComeAllCount)
{
    Launch();
    ASSERT_TRUE(Shows(m_board));
    ASSERT_TRUE(ResizeClient(640, 480));
    ASSERT_TRUE(Shows(m_board));

    constexpr int CLICKS = 2000;
    std::vector<std::pair<int, int>> aPoints;
    xg::Board expected = m_board;
    for (int k = 0; k < CLICKS; k++) {
        // Every lamp in turn, so that the count of a lost click shows on the board too.
        const int nCol = (k * 7) % m_board.nCols, nRow = (k * 3) % m_board.nRows;
        int nX = 0, nY = 0;
        xg::LampOrigin(m_board, nCol, nRow, &nX, &nY);
        aPoints.emplace_back(nX + 11, nY + 11);
        expected = xg::Toggled(expected, nCol, nRow);
    }
    ASSERT_TRUE(xh::Clicks(*m_pServer, m_xwGame, aPoints, 1));

    std::vector<std::uint32_t> aReference;
    ASSERT_TRUE(ReferenceFrame(m_dir.string(), StateOf(expected, CLICKS), &aReference));
    int nDiffer = 0, nFirst = -1;
    const bool bSame = xh::WaitFor(
        [&] {
            xh::Image client;
            if (!xh::Capture(*m_pServer, m_xwGame, &client) || client.argb.size() != aReference.size())
                return false;
            nDiffer = 0;
            nFirst = -1;
            for (std::size_t i = 0; i < aReference.size(); i++)
                if ((client.argb[i] ^ aReference[i]) & 0xFFFFFF) {
                    if (nDiffer++ == 0)
                        nFirst = static_cast<int>(i);
                }
            if (nDiffer != 0)
                xh::SavePpm(client, (m_dir / "storm.ppm").string());
            return nDiffer == 0;
        },
        20s);
    EXPECT_TRUE(bSame) << nDiffer << " pixels differ from the frame of " << CLICKS << " counted clicks, the first at ("
                       << nFirst % 640 << ", " << nFirst / 640 << ")";
    ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
    ExpectExit(0);
}
