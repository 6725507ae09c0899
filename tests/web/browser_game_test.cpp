// The game in a web page, in headless Chromium: real mouse and key input at
// the canvas, and the canvas's own pixels read back. The page's calendar
// clock is frozen, so the board is known; each frame is checked pixel for
// pixel against the frame the program's own graphics code composes here.
#include <gtest/gtest.h>


#include <cstdio>
#include <string>
#include <vector>

#include "reference_frame.h"
#include "skip.h"
#include "xbrowser.h"
#include "xgame.h"
#include "xwine.h"

namespace {

using namespace std::chrono_literals;

class BrowserGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string sWhy;
        if (!m_site.Create(BW_WEB_DIR, &sWhy))
            SKIP_OR_FAIL(sWhy);
        m_pBrowser = xw::Browser::Start(BW_DRIVER, m_site.Dir() + "/browser", &sWhy);
        if (!m_pBrowser)
            SKIP_OR_FAIL(sWhy);
        m_board = xg::ScrambledBoard(static_cast<std::uint32_t>(xh::FIXED_TIME));
    }

    void TearDown() override
    {
        if (HasFailure() && m_pBrowser) {
            // Kept for looking at, with the site's logs: the page as it was shown.
            const std::string sShot = m_site.Dir() + "/failure.png";
            if (m_pBrowser->Screenshot(sShot))
                std::printf("The page at the failure: %s\n", sShot.c_str());
        }
    }

    void Open() { ASSERT_TRUE(m_pBrowser->Open(m_site.Url(), xh::FIXED_TIME)) << m_pBrowser->Error(); }

    // Waits until the canvas holds exactly the program's frame for this board
    // and count, drawn with the pictures the page serves.
    ::testing::AssertionResult Shows(const xg::Board& board, int nCount, std::chrono::milliseconds timeout = 20s)
    {
        std::vector<std::uint32_t> aWant;
        if (!bw::ReferenceFrame(m_site.Root(), bw::StateOf(board, nCount), &aWant))
            return ::testing::AssertionFailure() << "no reference frame";
        xh::Image canvas;
        std::size_t nDiffer = 0, nFirst = 0;
        const bool bSame = xh::WaitFor(
            [&] {
                if (!m_pBrowser->Canvas(&canvas) || canvas.argb.size() != aWant.size())
                    return false;
                nDiffer = 0;
                for (std::size_t i = 0; i < aWant.size(); i++)
                    if ((canvas.argb[i] ^ aWant[i]) & 0xFFFFFF && nDiffer++ == 0)
                        nFirst = i;
                return nDiffer == 0;
            },
            timeout);
        if (bSame)
            return ::testing::AssertionSuccess();
        if (canvas.argb.size() != aWant.size())
            return ::testing::AssertionFailure() << "the canvas is " << canvas.width << " x " << canvas.height;
        return ::testing::AssertionFailure()
               << nDiffer << " pixels differ from the program's frame, first at (" << nFirst % 640 << ", "
               << nFirst / 640 << "): " << xg::Describe(canvas.argb[nFirst]) << " for " << xg::Describe(aWant[nFirst]);
    }

    void ClickLamp(int nCol, int nRow, const char* pszButton)
    {
        int nX = 0, nY = 0;
        xg::LampOrigin(m_board, nCol, nRow, &nX, &nY);
        ASSERT_TRUE(m_pBrowser->Click(nX + xg::CELL / 2, nY + xg::CELL / 2, pszButton)) << m_pBrowser->Error();
    }

    bool Ended() { return m_pBrowser->Eval("document.body.className") == "ended"; }

    xw::Site m_site{AnyTestFailed};
    std::unique_ptr<xw::Browser> m_pBrowser;
    xg::Board m_board;
};

TEST_F(BrowserGame, ThePageShowsTheWindowAndItsFirstFrame)
{
    Open();
    ASSERT_TRUE(Shows(m_board, 0));
    // The window the program asked for, 648 x 514 with its title, around a
    // client area of the back buffer's size, so nothing is stretched.
    EXPECT_EQ(m_pBrowser->Eval("document.title"), "Brindlewick");
    EXPECT_EQ(m_pBrowser->Eval("document.getElementById('caption').textContent"), "Brindlewick");
    const nlohmann::json frame = m_pBrowser->Eval(
        "(() => { const r = document.querySelector('[data-frame]').getBoundingClientRect(); return [r.width, r.height]; })()");
    EXPECT_EQ(frame, nlohmann::json::array({648, 514}));
    const nlohmann::json canvas = m_pBrowser->Eval(
        "(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
        " return [c.width, c.height, r.width, r.height]; })()");
    EXPECT_EQ(canvas, nlohmann::json::array({640, 480, 640, 480}));
}

TEST_F(BrowserGame, LeftClicksToggleTheirBlockAndCountARightClickRestores)
{
    Open();
    ASSERT_TRUE(Shows(m_board, 0));
    ClickLamp(1, 1, "left");
    xg::Board after = xg::Toggled(m_board, 1, 1);
    ASSERT_TRUE(Shows(after, 1));
    // A corner lamp: its block is clipped by the board's edges.
    ClickLamp(m_board.nCols - 1, m_board.nRows - 1, "left");
    after = xg::Toggled(after, m_board.nCols - 1, m_board.nRows - 1);
    ASSERT_TRUE(Shows(after, 2));
    // Off the board, a right click restores all the same.
    ASSERT_TRUE(m_pBrowser->Click(5, 5, "right"));
    EXPECT_TRUE(Shows(m_board, 0));
}

TEST_F(BrowserGame, EscapeEndsTheGameAndThePageSaysHowToStartAnother)
{
    Open();
    ASSERT_TRUE(Shows(m_board, 0));
    ASSERT_TRUE(m_pBrowser->Key("Escape"));
    ASSERT_TRUE(m_pBrowser->WaitFor("document.body.className === 'ended'", 15s)) << m_pBrowser->Error();
    EXPECT_EQ(m_pBrowser->Eval("getComputedStyle(document.getElementById('ended')).display"), "grid");
    EXPECT_EQ(m_pBrowser->Eval("getComputedStyle(document.querySelector('[data-frame]')).display"), "none");
}

TEST_F(BrowserGame, AMissingLampSheetShowsNoBoxAndNoLamps)
{
    m_site.Remove("lamp.png");
    Open();
    ASSERT_TRUE(Shows(m_board, 0)) << "the background, hints and count without lamps";
    EXPECT_EQ(m_pBrowser->Eval("document.querySelector('.bw-dialog') === null"), true);
}

TEST_F(BrowserGame, AResizeOfTheBrowserDoesNotLoseTheFrame)
{
    Open();
    ASSERT_TRUE(Shows(m_board, 0));
    // A resize clears the canvas; the game shows its frame again, unchanged as it is.
    for (auto [nWidth, nHeight] : {std::pair{900, 700}, std::pair{1200, 800}}) {
        ASSERT_TRUE(m_pBrowser->Viewport(nWidth, nHeight));
        EXPECT_TRUE(Shows(m_board, 0)) << "after a resize to " << nWidth << " x " << nHeight;
    }
}

// The size warning comes before the first frame, as a dialog over the page
// with the Korean text and an OK button; each way of dismissing it lets the
// game go on, and none of them reaches the game as input.
struct Dismissal {
    const char* pszName;
    const char* pszKey;  // null: a click on OK
};

void PrintTo(const Dismissal& dismissal, std::ostream* pOut)
{
    *pOut << dismissal.pszName;
}

class BrowserWarning : public BrowserGame, public ::testing::WithParamInterface<Dismissal> {};

TEST_P(BrowserWarning, ComesFirstAndIsDismissedAsOnTheDesktop)
{
    const std::string sBig = m_site.Dir() + "/800x600.jpg";
    ASSERT_EQ(xh::Run({"convert", ASSETS_DIR "/background.jpg", "-resize", "800x600!", sBig}, {}, 30s), 0);
    ASSERT_TRUE(m_site.Replace("background.jpg", sBig));
    Open();
    ASSERT_TRUE(m_pBrowser->WaitFor("document.querySelector('.bw-dialog')", 20s)) << m_pBrowser->Error();
    EXPECT_EQ(m_pBrowser->Eval("document.querySelector('.bw-dialog-caption').textContent"), "background.jpg");
    EXPECT_EQ(m_pBrowser->Eval("document.querySelector('.bw-dialog-text').textContent"),
              "이미지 크기가 다릅니다. 입력값 = (640, 480). 실제값 = (800, 600)");
    EXPECT_EQ(m_pBrowser->Eval("document.querySelector('.bw-dialog button').textContent"), "OK");
    // No frame yet: the canvas still shows the window's white first paint.
    xh::Image canvas;
    ASSERT_TRUE(m_pBrowser->Canvas(&canvas)) << m_pBrowser->Error();
    EXPECT_EQ(canvas.At(320, 240) & 0xFFFFFF, 0xFFFFFFu);
    // Clicks on the veil go nowhere.
    ASSERT_TRUE(m_pBrowser->Click(5, 5, "left"));
    EXPECT_EQ(m_pBrowser->Eval("document.querySelector('.bw-dialog') !== null"), true);

    if (GetParam().pszKey != nullptr) {
        // Held a moment: the repeats are the dialog's too.
        ASSERT_TRUE(m_pBrowser->Key(GetParam().pszKey, 3));
    } else {
        const nlohmann::json at = m_pBrowser->Eval(
            "(() => { const r = document.querySelector('.bw-dialog button').getBoundingClientRect(),"
            " c = document.getElementById('canvas').getBoundingClientRect();"
            " return [Math.round(r.left - c.left + r.width / 2), Math.round(r.top - c.top + r.height / 2)]; })()");
        ASSERT_TRUE(m_pBrowser->Click(at[0].get<int>(), at[1].get<int>(), "left"));
    }
    ASSERT_TRUE(m_pBrowser->WaitFor("document.querySelector('.bw-dialog') === null", 10s)) << m_pBrowser->Error();
    // The picture fitted to 640 x 480, and the board the clock gives: the
    // clock is read once the box is gone, and the page's clock stands still.
    EXPECT_TRUE(Shows(m_board, 0));
    EXPECT_FALSE(Ended()) << "the key that dismissed the box reached the game";
}

INSTANTIATE_TEST_SUITE_P(Dismissals, BrowserWarning,
                         ::testing::Values(Dismissal{"OkClicked", nullptr}, Dismissal{"Enter", "Enter"},
                                           Dismissal{"Space", " "}, Dismissal{"Escape", "Escape"}),
                         [](const ::testing::TestParamInfo<Dismissal>& param) { return param.param.pszName; });

}  // namespace
