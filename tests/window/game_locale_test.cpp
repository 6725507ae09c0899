// The game under a Korean locale draws what it draws under C.UTF-8, pixel for
// pixel: its faces are chosen by what it asks for (face name, weight,
// character set), never by LANG or LC_*.
#include <gtest/gtest.h>

#include "game_fixture.h"

using namespace bw;

namespace {

class GameInLocales : public GameWindow {
protected:
    // The Korean locale, built into the test's folder: only C and C.UTF-8
    // come with the system.
    xh::Env Korean()
    {
        std::string sWhy;
        const xh::Env env = xh::BuiltLocale("ko_KR.UTF-8", (m_dir / "locales").string(), &sWhy);
        if (env.empty())
            ADD_FAILURE() << sWhy;
        return env;
    }

    // Ends the game the way a player does, so that the next launch has the screen.
    void Quit()
    {
        ASSERT_TRUE(xh::Key(*m_pServer, m_xwGame, "Escape"));
        ExpectExit(0);
    }

    static ::testing::AssertionResult SamePixels(const xh::Image& want, const xh::Image& got)
    {
        if (want.width != got.width || want.height != got.height)
            return ::testing::AssertionFailure() << got.width << "x" << got.height << " against " << want.width << "x"
                                                 << want.height;
        int nDiffer = 0, nFirst = -1;
        for (std::size_t i = 0; i < want.argb.size(); i++)
            if ((want.argb[i] & 0xFFFFFF) != (got.argb[i] & 0xFFFFFF) && nDiffer++ == 0)
                nFirst = static_cast<int>(i);
        if (nDiffer == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << nDiffer << " pixels differ, the first at " << nFirst % want.width
                                             << "," << nFirst / want.width;
    }
};

TEST_F(GameInLocales, TheFrameIsTheSameUnderAKoreanLocale)
{
    const xh::Env korean = Korean();
    ASSERT_FALSE(korean.empty());
    xh::Image aFrames[2];
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i == 0 ? "C.UTF-8" : "ko_KR.UTF-8");
        Launch({}, i == 0 ? xh::Env{} : korean);
        ASSERT_TRUE(Shows(m_board));
        // The count line is drawn after the lamps: once they show, so does it.
        ASSERT_TRUE(xh::Capture(*m_pServer, m_xwGame, &aFrames[i]));
        Quit();
    }
    EXPECT_TRUE(SamePixels(aFrames[0], aFrames[1]));
}

TEST_F(GameInLocales, TheWarningBoxIsTheSameUnderAKoreanLocale)
{
    const xh::Env korean = Korean();
    ASSERT_FALSE(korean.empty());
    WrongSizedBackground();
    xh::Image aBoxes[2];
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i == 0 ? "C.UTF-8" : "ko_KR.UTF-8");
        Launch({}, i == 0 ? xh::Env{} : korean);
        const Window xwBox = WaitForBox("background.jpg");
        ASSERT_NE(xwBox, 0u) << "no warning box";
        ASSERT_TRUE(xh::Capture(*m_pServer, xwBox, &aBoxes[i]));
        ASSERT_TRUE(xh::Key(*m_pServer, xwBox, "Return"));
        // The game goes on, with the focus back, before Escape can reach it.
        ASSERT_TRUE(xh::WaitFor(
            [&] { return xg::ShownState(Capture(), m_board, 0, 0, m_sheet, m_background, 40) >= 0; }, 15s));
        Quit();
    }
    EXPECT_TRUE(SamePixels(aBoxes[0], aBoxes[1]));
}

}  // namespace
