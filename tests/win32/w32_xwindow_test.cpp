// The layer in a real X server: the message box as a user sees and dismisses
// it, and a real click arriving as a client-area position.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "scratch_dir.h"
#include "skip.h"
#include "xharness.h"

namespace {

std::string ReadFile(const std::string& sPath)
{
    std::ifstream in(sPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool LogHas(const std::string& sPath, const std::string& sWhat)
{
    return ReadFile(sPath).find(sWhat) != std::string::npos;
}

int DarkPixels(const xh::Image& image)
{
    int nDark = 0;
    for (std::uint32_t dwPixel : image.argb)
        if ((dwPixel & 0xFF) < 0x60 && ((dwPixel >> 16) & 0xFF) < 0x60)
            nDark++;
    return nDark;
}

// Input sent before the box has drawn itself can beat its event loop; a user
// cannot answer an unseen box either, so wait for its text to be on screen.
bool WaitDrawn(const xh::XServer& server, Window wBox, xh::Image* pBox)
{
    return xh::WaitFor([&] { return xh::Capture(server, wBox, pBox) && DarkPixels(*pBox) > 200; },
                       std::chrono::milliseconds(20000));
}

class XWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_XSERVER(m_pServer, false);
    }

    void TearDown() override { m_probe.Stop(); }

    bool StartProbe(const std::string& sMode)
    {
        m_sLog = m_dir.Path("probe_" + sMode + ".log");
        xh::Env env = xh::FixedLocale();
        env.insert(env.end(), {{"DISPLAY", m_pServer->Name()}, {"SDL_VIDEODRIVER", "x11"}});
        return m_probe.Start({W32_PROBE_PATH, sMode}, env, m_dir.Path().string(), m_sLog);
    }

    ScratchDir m_dir{"w32-xwindow", AnyTestFailed};  // kept only to explain a failure
    std::unique_ptr<xh::XServer> m_pServer;
    xh::Process m_probe;
    std::string m_sLog;
};

TEST_F(XWindowTest, MessageBoxShowsTheKoreanTextBlocksAndReturnDismissesIt)
{
    ASSERT_TRUE(StartProbe("msgbox"));
    const Window wBox = xh::FindWindow(*m_pServer, "background.jpg", std::chrono::milliseconds(30000));
    ASSERT_NE(wBox, 0u) << ReadFile(m_sLog);
    const Window wOwner = xh::FindWindow(*m_pServer, "W32 Box Owner", std::chrono::milliseconds(10000));
    ASSERT_NE(wOwner, 0u);

    // Its text is dark on white.
    xh::Image box;
    ASSERT_TRUE(WaitDrawn(*m_pServer, wBox, &box)) << box.width << "x" << box.height << ", dark " << DarkPixels(box);
    xh::SavePpm(box, m_dir.Path("msgbox.ppm"));
    EXPECT_GE(box.width, 260);
    EXPECT_LE(box.width, 600);  // wrapped, not one long line

    // The text is one band of ink across most of the box.
    int nBands = 0;
    bool bInk = false;
    for (int y = 0; y < box.height - 48; ++y) {
        bool bRow = false;
        for (int x = 0; x < box.width && !bRow; ++x)
            bRow = (box.At(x, y) & 0xFF) < 0x60;
        if (bRow && !bInk)
            nBands++;
        bInk = bRow;
    }
    EXPECT_EQ(nBands, 1);

    // The box is modal: a click on the owner goes nowhere, and the caller still waits.
    ASSERT_TRUE(xh::Click(*m_pServer, wOwner, 20, 20, 1));
    EXPECT_TRUE(m_probe.Running());
    EXPECT_FALSE(LogHas(m_sLog, "result"));

    ASSERT_TRUE(xh::Key(*m_pServer, wBox, "Return"));
    int nExit = -1;
    ASSERT_TRUE(m_probe.WaitExit(std::chrono::milliseconds(20000), &nExit)) << ReadFile(m_sLog);
    EXPECT_EQ(nExit, 0);
    const std::string sLog = ReadFile(m_sLog);
    const size_t nResult = sLog.find("result 1\n");
    ASSERT_NE(nResult, std::string::npos) << sLog;
    const size_t nDone = sLog.find("done\n", nResult);
    ASSERT_NE(nDone, std::string::npos) << sLog;
    EXPECT_EQ(sLog.substr(nResult, nDone - nResult).find("left"), std::string::npos) << sLog;
}

TEST_F(XWindowTest, EveryWayOfDismissingTheBoxReturnsOk)
{
    struct Case {
        const char* pszName;
        std::function<void(const xh::XServer&, Window, const xh::Rect&)> fnDismiss;
    };
    const Case aCases[] = {
        {"Space", [](const xh::XServer& server, Window w, const xh::Rect&) { ASSERT_TRUE(xh::Key(server, w, "space")); }},
        {"Escape", [](const xh::XServer& server, Window w, const xh::Rect&) { ASSERT_TRUE(xh::Key(server, w, "Escape")); }},
        {"OK button",
         [](const xh::XServer& server, Window w, const xh::Rect& rect) {
             // The button sits at the bottom right, 88 x 28, 12 pixels in.
             ASSERT_TRUE(xh::Click(server, w, rect.width - 12 - 44, rect.height - 24, 1));
         }},
        {"close box", [](const xh::XServer& server, Window w, const xh::Rect&) { xh::SendClose(server, w); }},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // A server of its own for each case: the next box would reuse the last
        // one's window id, and input meant for the old box could reach it.
        m_pServer.reset();
        REQUIRE_XSERVER(m_pServer, false);
        xh::Process probe;
        m_sLog = m_dir.Path("probe_dismiss.log");
        std::remove(m_sLog.c_str());  // the last case's
        ASSERT_TRUE(probe.Start({W32_PROBE_PATH, "msgbox"}, {{"DISPLAY", m_pServer->Name()}, {"SDL_VIDEODRIVER", "x11"}},
                                m_dir.Path().string(), m_sLog));
        const Window wBox = xh::FindWindow(*m_pServer, "background.jpg", std::chrono::milliseconds(30000));
        ASSERT_NE(wBox, 0u) << ReadFile(m_sLog);
        xh::Rect rect;
        ASSERT_TRUE(xh::Geometry(*m_pServer, wBox, &rect));
        xh::Image box;
        ASSERT_TRUE(WaitDrawn(*m_pServer, wBox, &box));
        c.fnDismiss(*m_pServer, wBox, rect);
        int nExit = -1;
        ASSERT_TRUE(probe.WaitExit(std::chrono::milliseconds(20000), &nExit)) << ReadFile(m_sLog);
        EXPECT_EQ(nExit, 0);
        EXPECT_TRUE(LogHas(m_sLog, "result 1\n")) << ReadFile(m_sLog);
    }
}

TEST_F(XWindowTest, AClickArrivesAtItsClientPosition)
{
    ASSERT_TRUE(StartProbe("click"));
    const Window w = xh::FindWindow(*m_pServer, "W32 Click Probe", std::chrono::milliseconds(30000));
    ASSERT_NE(w, 0u) << ReadFile(m_sLog);
    // No window manager: the outer rectangle is the client area, where it was asked for.
    xh::Rect rect;
    ASSERT_TRUE(xh::Geometry(*m_pServer, w, &rect));
    EXPECT_EQ(rect.x, 100);
    EXPECT_EQ(rect.y, 100);
    EXPECT_EQ(rect.width, 648);
    EXPECT_EQ(rect.height, 514);
    ASSERT_TRUE(xh::WaitFor([&] { return LogHas(m_sLog, "client 648 514\n"); }, std::chrono::milliseconds(10000))) << ReadFile(m_sLog);

    // The first press is also the window's first pointer event, and may come
    // right after its FocusIn: it counts all the same.
    const struct {
        int nX, nY, nButton;
        const char* pszLine;
    } aClicks[] = {{37, 42, 1, "left 37 42 1\n"}, {600, 500, 1, "left 600 500 1\n"}, {5, 6, 3, "right 5 6 2\n"}};
    for (const auto& click : aClicks) {
        ASSERT_TRUE(xh::Click(*m_pServer, w, click.nX, click.nY, click.nButton));
        EXPECT_TRUE(xh::WaitFor([&] { return LogHas(m_sLog, click.pszLine); }, std::chrono::milliseconds(10000)))
            << click.pszLine << ReadFile(m_sLog);
    }
    ASSERT_TRUE(xh::Key(*m_pServer, w, "Escape"));
    int nExit = -1;
    ASSERT_TRUE(m_probe.WaitExit(std::chrono::milliseconds(20000), &nExit));
    EXPECT_EQ(nExit, 0);
}

TEST_F(XWindowTest, AWindowAnotherClientDestroysGetsWmDestroyAndTheProgramEnds)
{
    ASSERT_TRUE(StartProbe("click"));
    const Window w = xh::FindWindow(*m_pServer, "W32 Click Probe", std::chrono::milliseconds(30000));
    ASSERT_NE(w, 0u) << ReadFile(m_sLog);
    ASSERT_TRUE(xh::WaitFor([&] { return LogHas(m_sLog, "client 648 514\n"); }, std::chrono::milliseconds(10000)));
    XDestroyWindow(m_pServer->Connection(), w);
    XSync(m_pServer->Connection(), False);
    int nExit = -1;
    ASSERT_TRUE(m_probe.WaitExit(std::chrono::milliseconds(20000), &nExit)) << ReadFile(m_sLog);
    EXPECT_EQ(nExit, 0) << ReadFile(m_sLog);
    EXPECT_TRUE(LogHas(m_sLog, "destroyed\n")) << ReadFile(m_sLog);
}

}  // namespace
