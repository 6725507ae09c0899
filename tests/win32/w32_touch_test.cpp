// Touch input under SDL's dummy driver: finger events become clicks where
// the finger landed, once each, and a held finger ends the wait for input.
#include <cmath>

#include "w32_fixture.h"
#include "w32_touch_script.h"

namespace {

using TouchTest = W32Test;

TEST_F(TouchTest, TouchesClickOnceWhereTheyLanded)
{
    touch::ExpectCases(m_hWnd);
}

TEST_F(TouchTest, AFingerIsOnTheClientPixelUnderIt)
{
    // The window is 320 x 240. SDL normalises over the size on Wayland and
    // in the browser, over the size less one on X11.
    const struct {
        float fX, fY;
        int x, y;
    } aPoints[] = {
        {0.0f, 0.0f, 0, 0},
        {0.5f, 0.5f, 160, 120},
        {1.0f, 1.0f, 319, 239},
        {37.0f / 320, 42.0f / 240, 37, 42},
        {301.0f / 320, 239.0f / 240, 301, 239},
        {318.0f / 319, 238.0f / 239, 318, 238},
        {-0.25f, 1.5f, 0, 239},
        {NAN, NAN, 0, 0},
    };
    for (const auto& point : aPoints) {
        SCOPED_TRACE(testing::Message() << point.fX << "," << point.fY);
        touch::Script script(m_hWnd);
        script.Push(SDL_FINGERDOWN, 1, 1, point.fX, point.fY, 0);
        script.Push(SDL_FINGERUP, 1, 1, point.fX, point.fY, 10);
        touch::ExpectMessages(touch::TakeMouse(), touch::Click(false, point.x, point.y, 10), m_hWnd, script.Base());
    }
}

TEST_F(TouchTest, AHeldFingerEndsTheWaitWithItsRightClick)
{
    touch::ExpectHoldEndsTheWait(m_hWnd);
}

TEST_F(TouchTest, AFingerLeftOnAWindowThatWentHoldsNoLaterTouchBack)
{
    HWND hGone = MakeWindow("W32Test");
    ASSERT_NE(hGone, nullptr);
    ShowWindow(hGone, SW_SHOW);
    Drain();
    {
        touch::Script script(hGone);
        script.Push(SDL_FINGERDOWN, 1, 1, 0.5f, 0.5f, 0);
        Drain();
    }
    DestroyWindow(hGone);
    touch::Script script(m_hWnd);
    script.Push({SDL_FINGERDOWN, 2, 10, 20, 100}, 1);
    script.Push({SDL_FINGERUP, 2, 10, 20, 150}, 1);
    touch::ExpectMessages(touch::TakeMouse(), touch::Click(false, 10, 20, 150), m_hWnd, script.Base());
}

}  // namespace
