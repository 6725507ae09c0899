// Touch input in a real X window: finger events reach the layer through
// SDL's X11 driver and queue, and a held finger ends the wait that polls the
// X connection. The events are pushed into SDL's queue: Xvfb has no touch
// device, and XTest makes none.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "skip.h"
#include "w32_fixture.h"
#include "w32_internal.h"
#include "w32_touch_script.h"
#include "xharness.h"

namespace {

class XTouchTest : public W32Test {
protected:
    void SetUp() override
    {
        REQUIRE_XSERVER(m_pServer, false);
        // The pointer away from the window: entering it would be a mouse move of its own.
        Display* pDisplay = m_pServer->Connection();
        XWarpPointer(pDisplay, None, DefaultRootWindow(pDisplay), 0, 0, 0, 0, 1000, 750);
        XSync(pDisplay, False);
        setenv("DISPLAY", m_pServer->Name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        W32Test::SetUp();
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        // Mapped, exposed and painted before the touches begin.
        SDL_Window* pWindow = W32SdlWindow(m_hWnd);
        ASSERT_TRUE(xh::WaitFor(
            [&] {
                Drain();
                return (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_SHOWN) != 0;
            },
            std::chrono::milliseconds(20000)));
        Drain();
        int nWidth = 0, nHeight = 0;
        SDL_GetWindowSize(pWindow, &nWidth, &nHeight);
        ASSERT_EQ(nWidth, 320);
        ASSERT_EQ(nHeight, 240);
    }

    void TearDown() override
    {
        if (!m_pServer)
            return;
        W32Test::TearDown();
        // SDL lets go of the server before it goes.
        W32Shutdown();
        m_pServer.reset();
    }

    std::unique_ptr<xh::XServer> m_pServer;
};

TEST_F(XTouchTest, TouchesClickOnceWhereTheyLanded)
{
    touch::ExpectCases(m_hWnd);
}

TEST_F(XTouchTest, AHeldFingerEndsTheWaitWithItsRightClick)
{
    touch::ExpectHoldEndsTheWait(m_hWnd);
}

}  // namespace
