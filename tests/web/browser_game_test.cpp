// The game in a web page, in headless Chromium: real mouse and key input at
// the canvas, and the canvas's own pixels read back. The page's calendar
// clock is frozen, so the board is known; each frame is checked pixel for
// pixel against the frame the program's own graphics code composes here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "reference_frame.h"
#include "skip.h"
#include "xbrowser.h"
#include "xgame.h"
#include "xwine.h"

namespace {

using namespace std::chrono_literals;

// The page's policy: nothing but its own files, no inline script or style, and
// WebAssembly compiled.
const char* const STRICT_POLICY =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:";

// Phones, upright and turned.
const xw::Screen PHONE_UPRIGHT{390, 844, 3.0, true};
const xw::Screen PHONE_TURNED{844, 390, 3.0, true};

// The canvas's size in its own pixels and in CSS pixels, its place on the
// page, the window frame's box, the viewport's size and what scrolls.
struct Layout {
    int nWidth = 0, nHeight = 0;
    double dCssLeft = 0, dCssTop = 0, dCssWidth = 0, dCssHeight = 0;
    double dFrameLeft = 0, dFrameTop = 0, dFrameWidth = 0, dFrameHeight = 0;
    double dViewWidth = 0, dViewHeight = 0, dRatio = 0;
    double dScrollWidth = 0, dScrollHeight = 0;
};

const char* const LAYOUT =
    "(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect(),"
    " f = document.querySelector('[data-frame]').getBoundingClientRect(), d = document.documentElement;"
    " return [c.width, c.height, r.left, r.top, r.width, r.height, f.left, f.top, f.width, f.height,"
    " innerWidth, innerHeight, devicePixelRatio, d.scrollWidth, d.scrollHeight]; })()";

class BrowserGame : public PageTest {
protected:
    void Open(const xw::Screen& screen = {})
    {
        ASSERT_TRUE(m_pBrowser->Open(m_site.Url(), xh::FIXED_TIME, true, screen)) << m_pBrowser->Error();
    }

    Layout Measure()
    {
        const nlohmann::json a = m_pBrowser->Eval(LAYOUT);
        Layout layout;
        if (!a.is_array() || a.size() != 15)
            return layout;
        layout.nWidth = a[0].get<int>();
        layout.nHeight = a[1].get<int>();
        double* apd[] = {&layout.dCssLeft,    &layout.dCssTop,     &layout.dCssWidth,   &layout.dCssHeight,
                         &layout.dFrameLeft,  &layout.dFrameTop,   &layout.dFrameWidth, &layout.dFrameHeight,
                         &layout.dViewWidth,  &layout.dViewHeight, &layout.dRatio,      &layout.dScrollWidth,
                         &layout.dScrollHeight};
        for (std::size_t i = 0; i < std::size(apd); i++)
            *apd[i] = a[i + 2].get<double>();
        return layout;
    }

    // Waits until the canvas holds exactly the program's frame for this board
    // and count, drawn with the pictures the page serves and stretched over
    // the canvas by the layer's own stretch.
    ::testing::AssertionResult Shows(const xg::Board& board, int nCount, std::chrono::milliseconds timeout = 20s)
    {
        std::vector<std::uint32_t> aFrame, aWant;
        if (!bw::ReferenceFrame(m_site.Root(), bw::StateOf(board, nCount), &aFrame))
            return ::testing::AssertionFailure() << "no reference frame";
        xh::Image canvas;
        std::size_t nDiffer = 0, nFirst = 0;
        const bool bSame = xh::WaitFor(
            [&] {
                if (!m_pBrowser->Canvas(&canvas) || canvas.width < 1 || canvas.height < 1)
                    return false;
                const std::size_t nPixels = static_cast<std::size_t>(canvas.width) * canvas.height;
                if (aWant.size() != nPixels)
                    aWant = bw::StretchedFrame(aFrame, canvas.width, canvas.height);
                nDiffer = 0;
                for (std::size_t i = 0; i < nPixels; i++)
                    if ((canvas.argb[i] ^ aWant[i]) & 0xFFFFFF && nDiffer++ == 0)
                        nFirst = i;
                return nDiffer == 0;
            },
            timeout);
        if (bSame)
            return ::testing::AssertionSuccess();
        if (canvas.width < 1)
            return ::testing::AssertionFailure() << "the canvas is empty";
        const std::size_t w = static_cast<std::size_t>(canvas.width);
        return ::testing::AssertionFailure()
               << nDiffer << " pixels of " << canvas.width << " x " << canvas.height
               << " differ from the program's frame stretched, first at (" << nFirst % w << ", " << nFirst / w
               << "): " << xg::Describe(canvas.argb[nFirst]) << " for " << xg::Describe(aWant[nFirst]);
    }

    // The canvas pixel in the middle of those that the program reads as
    // back-buffer pixel (nX, nY): it scales client positions down to 640 x 480.
    void CanvasPoint(int nX, int nY, int* pnX, int* pnY)
    {
        const Layout layout = Measure();
        *pnX = (2 * nX + 1) * layout.nWidth / (2 * xg::BB_WIDTH);
        *pnY = (2 * nY + 1) * layout.nHeight / (2 * xg::BB_HEIGHT);
    }

    void LampPoint(int nCol, int nRow, int* pnX, int* pnY)
    {
        int nX = 0, nY = 0;
        xg::LampOrigin(m_board, nCol, nRow, &nX, &nY);
        CanvasPoint(nX + xg::CELL / 2, nY + xg::CELL / 2, pnX, pnY);
    }

    // The middle of an element of the page, in canvas pixels (input goes there).
    void CanvasPixelOf(const std::string& sSelector, int* pnX, int* pnY)
    {
        const nlohmann::json at = m_pBrowser->Eval("(() => { const r = document.querySelector('" + sSelector +
                                                   "').getBoundingClientRect();"
                                                   " return [r.left + r.width / 2, r.top + r.height / 2]; })()");
        const Layout layout = Measure();
        *pnX = static_cast<int>(std::floor((at[0].get<double>() - layout.dCssLeft) * layout.nWidth / layout.dCssWidth));
        *pnY = static_cast<int>(std::floor((at[1].get<double>() - layout.dCssTop) * layout.nHeight / layout.dCssHeight));
    }

    void ClickLamp(int nCol, int nRow, const char* pszButton)
    {
        int nX = 0, nY = 0;
        LampPoint(nCol, nRow, &nX, &nY);
        ASSERT_TRUE(m_pBrowser->Click(nX, nY, pszButton)) << m_pBrowser->Error();
    }

    void TapLamp(int nCol, int nRow, int nHoldMs = 0)
    {
        int nX = 0, nY = 0;
        LampPoint(nCol, nRow, &nX, &nY);
        ASSERT_TRUE(m_pBrowser->Tap(nX, nY, nHoldMs)) << m_pBrowser->Error();
    }

    // The whole window on the screen, nothing scrolled or scrollable, the
    // canvas's pixels the device's and of the back buffer's proportions.
    void ExpectFitsSharply(const xw::Screen& screen)
    {
        const Layout layout = Measure();
        EXPECT_EQ(layout.dRatio, screen.dScale);
        EXPECT_LE(layout.dScrollWidth, layout.dViewWidth);
        EXPECT_LE(layout.dScrollHeight, layout.dViewHeight);
        EXPECT_GE(layout.dFrameLeft, 0);
        EXPECT_GE(layout.dFrameTop, 0);
        EXPECT_LE(layout.dFrameLeft + layout.dFrameWidth, layout.dViewWidth + 0.01);
        EXPECT_LE(layout.dFrameTop + layout.dFrameHeight, layout.dViewHeight + 0.01);
        EXPECT_NEAR(layout.dCssWidth * layout.dRatio, layout.nWidth, 1e-3) << "the browser scales the canvas";
        EXPECT_NEAR(layout.dCssHeight * layout.dRatio, layout.nHeight, 1e-3) << "the browser scales the canvas";
        EXPECT_NEAR(static_cast<double>(layout.nWidth) / layout.nHeight, 4.0 / 3.0, 0.005);
        // As large as there is room for: one side of the window spans the viewport
        // (a phone has no margin), or comes close (a desktop keeps one, and the
        // help line may stand below).
        const double dSpare = screen.bMobile ? 1.0 : 100.0;
        EXPECT_TRUE(layout.dFrameWidth >= layout.dViewWidth - dSpare ||
                    layout.dFrameHeight >= layout.dViewHeight - dSpare)
            << "a " << layout.dFrameWidth << " x " << layout.dFrameHeight << " window in a " << layout.dViewWidth
            << " x " << layout.dViewHeight << " viewport";
        // The screen shows the canvas one for one, unscaled and unshifted: the
        // browser resamples nothing.
        xh::Image canvas, shot;
        std::string sWhy;
        const std::string sShot = m_site.Dir() + "/shot.png";
        ASSERT_TRUE(m_pBrowser->Canvas(&canvas)) << m_pBrowser->Error();
        ASSERT_TRUE(m_pBrowser->Screenshot(sShot)) << m_pBrowser->Error();
        ASSERT_TRUE(LoadPicture(sShot, &shot, &sWhy)) << sWhy;
        const int nLeft = static_cast<int>(std::lround(layout.dCssLeft * layout.dRatio));
        const int nTop = static_cast<int>(std::lround(layout.dCssTop * layout.dRatio));
        EXPECT_NEAR(layout.dCssLeft * layout.dRatio, nLeft, 1e-3) << "the canvas stands between device pixels";
        EXPECT_NEAR(layout.dCssTop * layout.dRatio, nTop, 1e-3) << "the canvas stands between device pixels";
        ASSERT_GE(shot.width, nLeft + canvas.width);
        ASSERT_GE(shot.height, nTop + canvas.height);
        int nDiffer = 0;
        for (int y = 0; y < canvas.height; y++)
            for (int x = 0; x < canvas.width; x++)
                nDiffer += ((shot.At(nLeft + x, nTop + y) ^ canvas.At(x, y)) & 0xFFFFFF) != 0;
        EXPECT_EQ(nDiffer, 0) << "pixels of the screen differ from the canvas's own";
        // The line on how to play is in view too.
        EXPECT_EQ(m_pBrowser->Eval("(() => { const r = document.getElementById('help').getBoundingClientRect();"
                                   " return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight &&"
                                   " r.left >= 0 && r.right <= innerWidth; })()"),
                  true);
    }

    // Neither the page nor its visual viewport has moved or zoomed.
    void ExpectStill()
    {
        EXPECT_EQ(m_pBrowser->Eval("[scrollX, scrollY, visualViewport.scale, visualViewport.offsetLeft,"
                                   " visualViewport.offsetTop]"),
                  nlohmann::json::array({0, 0, 1, 0, 0}));
    }

    bool Ended() { return m_pBrowser->Eval("document.body.className") == "ended"; }

};

TEST_F(BrowserGame, ThePageShowsTheWindowAndItsFirstFrame)
{
    Open();
    ASSERT_TRUE(Shows(m_board, 0));
    // The window with its title, as large as the desktop's viewport allows.
    EXPECT_EQ(m_pBrowser->Eval("document.title"), "Brindlewick");
    EXPECT_EQ(m_pBrowser->Eval("document.getElementById('caption').textContent"), "Brindlewick");
    ExpectFitsSharply({});
    const Layout layout = Measure();
    EXPECT_GT(layout.nWidth, 640) << "a 1024 x 768 viewport has room for more than the back buffer";
    // The frame is the caption and the borders around the canvas.
    EXPECT_NEAR(layout.dFrameWidth - layout.dCssWidth, 8, 0.01);
    EXPECT_NEAR(layout.dFrameHeight - layout.dCssHeight, 34, 0.01);
    // The canvas says what it is and how to play.
    EXPECT_EQ(m_pBrowser->Eval("(() => { const c = document.getElementById('canvas');"
                               " return [c.getAttribute('role'), /lamp/.test(c.getAttribute('aria-label')),"
                               " /right-click/.test(c.getAttribute('aria-label'))]; })()"),
              nlohmann::json::array({"img", true, true}));
}

// Before its first frame, and whatever the warning box keeps it waiting
// for, the window shows the background's dark tone: the white first paint
// never reaches the canvas. The loading line counted every byte it fetched.
TEST_F(BrowserGame, NothingWhiteIsShownAndLoadingCountsItsBytes)
{
    Open();
    ASSERT_TRUE(Shows(m_board, 0));
    EXPECT_EQ(m_pBrowser->Eval("getComputedStyle(document.getElementById('canvas')).backgroundColor"),
              "rgb(13, 17, 26)");
    EXPECT_EQ(m_pBrowser->Eval("window.__bwFrames.length > 0 && window.__bwFrames.every((f) => !f.white)"), true);
    std::uintmax_t nBytes = 0;
    for (const char* pszFile : {"brindlewick.wasm", "background.jpg", "lamp.png", "fonts/DejaVuSans-Bold.ttf",
                                "fonts/BrindlewickGothic.ttf"})
        nBytes += std::filesystem::file_size(m_site.Root() + "/" + pszFile);
    char szWant[64];
    std::snprintf(szWant, sizeof szWant, "%.1f MB of %.1f MB", nBytes / 1048576.0, nBytes / 1048576.0);
    EXPECT_EQ(m_pBrowser->Eval("document.getElementById('amount').textContent"), szWant);
    EXPECT_EQ(m_pBrowser->Eval("(() => { const p = document.getElementById('progress'); return [p.value, p.max]; })()"),
              nlohmann::json::array({nBytes, nBytes}));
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
    EXPECT_EQ(m_pBrowser->Eval("document.activeElement.id"), "ended");
    EXPECT_EQ(m_pBrowser->Eval("getComputedStyle(document.querySelector('[data-frame]')).display"), "none");
}

// The caption's close box closes the window as the desktop's does, by click
// or by tap: the program ends with exit code 0, and the notice takes the focus.
TEST_F(BrowserGame, TheCloseBoxDestroysTheWindowAndEndsTheGame)
{
    for (const xw::Screen& screen : {xw::Screen{}, PHONE_UPRIGHT}) {
        Open(screen);
        ASSERT_TRUE(Shows(m_board, 0));
        EXPECT_EQ(m_pBrowser->Eval("(() => { const r = document.querySelector('[data-close]').getBoundingClientRect();"
                                   " return r.width >= 40 && r.height >= 26; })()"),
                  true)
            << "too small a target";
        int nX = 0, nY = 0;
        CanvasPixelOf("[data-close]", &nX, &nY);
        ASSERT_LT(nY, 0) << "the close box is not above the canvas";
        if (screen.bMobile)
            ASSERT_TRUE(m_pBrowser->Tap(nX, nY)) << m_pBrowser->Error();
        else
            ASSERT_TRUE(m_pBrowser->Click(nX, nY, "left")) << m_pBrowser->Error();
        ASSERT_TRUE(m_pBrowser->WaitFor("document.body.className === 'ended'", 15s)) << m_pBrowser->Error();
        EXPECT_EQ(m_pBrowser->Eval("document.activeElement.id"), "ended");
    }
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
    // A resize clears the canvas; the game shows its frame again, unchanged as
    // it is, at the new size.
    int nLastWidth = Measure().nWidth;
    for (auto [nWidth, nHeight] : {std::pair{900, 700}, std::pair{1200, 800}, std::pair{500, 300}}) {
        ASSERT_TRUE(m_pBrowser->Viewport(nWidth, nHeight));
        const std::string sResized = "document.getElementById('canvas').width !== " + std::to_string(nLastWidth);
        ASSERT_TRUE(m_pBrowser->WaitFor(sResized, 10s))
            << "the window kept its size in a " << nWidth << " x " << nHeight << " viewport";
        EXPECT_TRUE(Shows(m_board, 0)) << "after a resize to " << nWidth << " x " << nHeight;
        ExpectFitsSharply(xw::Screen{nWidth, nHeight});
        nLastWidth = Measure().nWidth;
    }
}

// On a phone, upright and turned: the whole window in view and nothing to
// scroll, its canvas of the device's pixels, and the frame the layer's own
// stretch of the program's; turning the phone refits it.
TEST_F(BrowserGame, APhoneShowsTheWholeWindowSharplyUprightAndTurned)
{
    Open(PHONE_UPRIGHT);
    ASSERT_TRUE(Shows(m_board, 0));
    ExpectFitsSharply(PHONE_UPRIGHT);
    EXPECT_NEAR(Measure().dFrameWidth, 390, 1) << "upright, the window spans the phone's width";
    EXPECT_EQ(m_pBrowser->Eval("getComputedStyle(document.querySelector('.by-touch')).display"), "inline");
    EXPECT_EQ(m_pBrowser->Eval("getComputedStyle(document.querySelector('.by-mouse')).display"), "none");
    // The browser's toolbar takes a little of the height: the window keeps its
    // size but moves, and must still stand on whole pixels.
    const xw::Screen toolbar{PHONE_UPRIGHT.nWidth, PHONE_UPRIGHT.nHeight - 57, PHONE_UPRIGHT.dScale, true};
    ASSERT_TRUE(m_pBrowser->Viewport(toolbar));
    ASSERT_TRUE(m_pBrowser->WaitFor("innerHeight === " + std::to_string(toolbar.nHeight), 10s));
    EXPECT_TRUE(Shows(m_board, 0));
    ExpectFitsSharply(toolbar);
    ASSERT_TRUE(m_pBrowser->Viewport(PHONE_TURNED));
    ASSERT_TRUE(m_pBrowser->WaitFor("document.getElementById('canvas').getBoundingClientRect().height > 300", 10s));
    EXPECT_TRUE(Shows(m_board, 0));
    ExpectFitsSharply(PHONE_TURNED);
    EXPECT_NEAR(Measure().dFrameHeight, 390, 1) << "turned, the window spans the phone's height";
}

// A tap flips its block, a press held half a second brings back the
// scramble, and a tap off the board does nothing.
TEST_F(BrowserGame, TapsPlayTheGameOnAPhone)
{
    Open(PHONE_UPRIGHT);
    ASSERT_TRUE(Shows(m_board, 0));
    TapLamp(1, 1);
    xg::Board after = xg::Toggled(m_board, 1, 1);
    ASSERT_TRUE(Shows(after, 1));
    TapLamp(m_board.nCols - 1, 0);
    after = xg::Toggled(after, m_board.nCols - 1, 0);
    ASSERT_TRUE(Shows(after, 2));
    // Beside the board, above the count line: no lamp, no count.
    int nX = 0, nY = 0;
    CanvasPoint(20, 370, &nX, &nY);
    ASSERT_TRUE(m_pBrowser->Tap(nX, nY));
    TapLamp(0, 0);
    after = xg::Toggled(after, 0, 0);
    ASSERT_TRUE(Shows(after, 3)) << "the tap off the board counted";
    TapLamp(2, 2, 900);
    EXPECT_TRUE(Shows(m_board, 0));
}

// Pinching or dragging over the game, on the canvas or its frame, zooms and
// scrolls nothing, and flips no lamp either. Below the game, where the page
// may still be zoomed, the same pinch does zoom it.
TEST_F(BrowserGame, GesturesOverTheGameMoveNothing)
{
    Open(PHONE_UPRIGHT);
    ASSERT_TRUE(Shows(m_board, 0));
    const Layout layout = Measure();
    const double x = layout.dCssLeft + layout.dCssWidth / 2;
    for (const double y : {layout.dCssTop + layout.dCssHeight / 2, layout.dFrameTop + 15}) {
        for (const char* pszGesture : {"pinch", "drag"}) {
            ASSERT_TRUE(m_pBrowser->Gesture(pszGesture, x, y)) << m_pBrowser->Error();
            ExpectStill();
        }
    }
    EXPECT_TRUE(Shows(m_board, 0));
    ASSERT_TRUE(m_pBrowser->Gesture("pinch", x, layout.dViewHeight - 40)) << m_pBrowser->Error();
    EXPECT_EQ(m_pBrowser->Eval("visualViewport.scale > 1"), true) << "the gestures reach nothing at all";
}

// At twice the pixels of a CSS pixel, the canvas has twice the pixels too
// and shows the program's frame stretched by the layer; a click still hits
// its lamp, and the window moved to a screen of another ratio (1.5, where
// only every second CSS pixel is a whole device pixel) is refitted.
TEST_F(BrowserGame, ADesktopAtRatioTwoIsDrawnInDevicePixels)
{
    const xw::Screen screen{1280, 800, 2.0, false};
    Open(screen);
    ASSERT_TRUE(Shows(m_board, 0));
    ExpectFitsSharply(screen);
    const int nWidth = Measure().nWidth;
    EXPECT_GT(nWidth, 1600);
    ClickLamp(3, 2, "left");
    const xg::Board after = xg::Toggled(m_board, 3, 2);
    ASSERT_TRUE(Shows(after, 1));
    const xw::Screen other{1200, 760, 1.5, false};
    ASSERT_TRUE(m_pBrowser->Viewport(other));
    ASSERT_TRUE(m_pBrowser->WaitFor("document.getElementById('canvas').width < " + std::to_string(nWidth), 10s));
    EXPECT_TRUE(Shows(after, 1));
    ExpectFitsSharply(other);
    ClickLamp(3, 2, "left");
    EXPECT_TRUE(Shows(m_board, 2));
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
    // No frame yet, and no white first paint either: the canvas holds nothing
    // and shows the page's dark backdrop.
    xh::Image canvas;
    ASSERT_TRUE(m_pBrowser->Canvas(&canvas)) << m_pBrowser->Error();
    EXPECT_EQ(canvas.At(canvas.width / 2, canvas.height / 2) >> 24, 0u) << "something was drawn";
    EXPECT_EQ(m_pBrowser->Eval("window.__bwFrames.length"), 0);
    // Clicks on the veil go nowhere.
    ASSERT_TRUE(m_pBrowser->Click(5, 5, "left"));
    EXPECT_EQ(m_pBrowser->Eval("document.querySelector('.bw-dialog') !== null"), true);

    if (GetParam().pszKey != nullptr) {
        // Held a moment: the repeats are the dialog's too.
        ASSERT_TRUE(m_pBrowser->Key(GetParam().pszKey, 3));
    } else {
        int nX = 0, nY = 0;
        CanvasPixelOf(".bw-dialog button", &nX, &nY);
        ASSERT_TRUE(m_pBrowser->Click(nX, nY, "left"));
    }
    ASSERT_TRUE(m_pBrowser->WaitFor("document.querySelector('.bw-dialog') === null", 10s)) << m_pBrowser->Error();
    // The picture fitted to 640 x 480, and the board the clock gives: the
    // clock is read once the box is gone, and the page's clock stands still.
    EXPECT_TRUE(Shows(m_board, 0));
    EXPECT_FALSE(Ended()) << "the key that dismissed the box reached the game";
}

// On a phone the box fits the screen, upright and turned, its Korean text is
// marked as such, and its focused button leaves the view where it was; the
// window refitted while the box waited shows its first frame sharply.
TEST_F(BrowserGame, TheWarningBoxFitsAPhone)
{
    const std::string sBig = m_site.Dir() + "/800x600.jpg";
    ASSERT_EQ(xh::Run({"convert", ASSETS_DIR "/background.jpg", "-resize", "800x600!", sBig}, {}, 30s), 0);
    ASSERT_TRUE(m_site.Replace("background.jpg", sBig));
    Open(PHONE_UPRIGHT);
    ASSERT_TRUE(m_pBrowser->WaitFor("document.querySelector('.bw-dialog')", 20s)) << m_pBrowser->Error();
    EXPECT_EQ(m_pBrowser->Eval("(() => { const r = document.querySelector('.bw-dialog').getBoundingClientRect();"
                               " return r.left >= 0 && r.top >= 0 &&"
                               " r.right <= innerWidth && r.bottom <= innerHeight; })()"),
              true);
    EXPECT_EQ(m_pBrowser->Eval("document.activeElement === document.querySelector('.bw-dialog button')"), true);
    EXPECT_EQ(m_pBrowser->Eval("document.querySelector('.bw-dialog-text').lang"), "ko");
    EXPECT_EQ(m_pBrowser->Eval("document.querySelector('.bw-dialog-caption').lang"), "");
    ExpectStill();
    EXPECT_LE(Measure().dScrollWidth, 390);
    // Turned while the box waits: the window is refitted under it, and the
    // box still fits.
    ASSERT_TRUE(m_pBrowser->Viewport(PHONE_TURNED));
    ASSERT_TRUE(m_pBrowser->WaitFor("document.getElementById('canvas').getBoundingClientRect().height > 300", 10s));
    EXPECT_EQ(m_pBrowser->Eval("(() => { const r = document.querySelector('.bw-dialog').getBoundingClientRect();"
                               " return r.top >= 0 && r.bottom <= innerHeight; })()"),
              true);
    int nX = 0, nY = 0;
    CanvasPixelOf(".bw-dialog button", &nX, &nY);
    ASSERT_TRUE(m_pBrowser->Tap(nX, nY)) << m_pBrowser->Error();
    EXPECT_TRUE(Shows(m_board, 0));
    ExpectFitsSharply(PHONE_TURNED);
}

// Served under the strict policy, the page runs without one violation: its
// start, the warning box and play.
TEST(BrowserPolicy, TheGameRunsUnderAStrictContentPolicy)
{
    xw::Site site;
    std::string sWhy;
    const std::string sBig = "/800x600.jpg";
    if (!site.Create(BW_WEB_DIR, &sWhy, {{"Content-Security-Policy", STRICT_POLICY}}))
        SKIP_OR_FAIL(sWhy);
    auto pBrowser = xw::Browser::Start(BW_DRIVER, site.Dir() + "/browser", &sWhy);
    if (!pBrowser)
        SKIP_OR_FAIL(sWhy);
    ASSERT_EQ(xh::Run({"convert", ASSETS_DIR "/background.jpg", "-resize", "800x600!", site.Dir() + sBig}, {}, 30s), 0);
    ASSERT_TRUE(site.Replace("background.jpg", site.Dir() + sBig));
    ASSERT_TRUE(pBrowser->Open(site.Url(), xh::FIXED_TIME)) << pBrowser->Error();
    EXPECT_EQ(pBrowser->Eval("document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content"),
              STRICT_POLICY);
    ASSERT_TRUE(pBrowser->WaitFor("document.querySelector('.bw-dialog')", 20s)) << pBrowser->Error();
    EXPECT_EQ(pBrowser->Eval("getComputedStyle(document.querySelector('.bw-veil')).position"), "fixed")
        << "the box's style did not apply";
    ASSERT_TRUE(pBrowser->Key("Enter"));
    ASSERT_TRUE(pBrowser->WaitFor("window.__bwFrames.length > 0", 20s)) << pBrowser->Error();
    ASSERT_TRUE(pBrowser->Click(5, 5, "right"));
    ASSERT_TRUE(pBrowser->Key("Escape"));
    ASSERT_TRUE(pBrowser->WaitFor("document.body.className === 'ended'", 15s)) << pBrowser->Error();
    std::vector<std::string> aViolations;
    ASSERT_TRUE(pBrowser->Violations(&aViolations)) << pBrowser->Error();
    for (const std::string& sViolation : aViolations)
        ADD_FAILURE() << sViolation;
}

INSTANTIATE_TEST_SUITE_P(Dismissals, BrowserWarning,
                         ::testing::Values(Dismissal{"OkClicked", nullptr}, Dismissal{"Enter", "Enter"},
                                           Dismissal{"Space", " "}, Dismissal{"Escape", "Escape"}),
                         [](const ::testing::TestParamInfo<Dismissal>& param) { return param.param.pszName; });

}  // namespace
