// The layer in a real X server: the message box as a user sees and dismisses
// it, and a real click arriving as a client-area position.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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

class XWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string sWhy;
        m_pServer = xh::XServer::Start(false, &sWhy);
        if (!m_pServer)
            XH_SKIP_OR_FAIL(sWhy);
    }

    bool StartProbe(const std::string& sMode)
    {
        m_sLog = std::string(W32_TEST_OUTPUT_DIR) + "/w32_probe_" + sMode + ".log";
        std::remove(m_sLog.c_str());
        return m_probe.Start({W32_PROBE_PATH, sMode}, {{"DISPLAY", m_pServer->Name()}, {"SDL_VIDEODRIVER", "x11"}},
                             W32_TEST_OUTPUT_DIR, m_sLog);
    }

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

    // Wait until the box has drawn itself: its text is dark on white.
    xh::Image box;
    auto DarkPixels = [&] {
        int nDark = 0;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                if ((box.At(x, y) & 0xFF) < 0x60 && ((box.At(x, y) >> 16) & 0xFF) < 0x60)
                    nDark++;
        return nDark;
    };
    ASSERT_TRUE(xh::WaitFor([&] { return xh::Capture(*m_pServer, wBox, &box) && DarkPixels() > 200; }, std::chrono::milliseconds(20000)));
    xh::SavePpm(box, std::string(W32_TEST_OUTPUT_DIR) + "/w32_msgbox.ppm");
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

    // xdotool may report the key's release failing: the box is gone by then.
    xh::Key(*m_pServer, wBox, "Return");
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

    const struct {
        int nX, nY, nButton;
        const char* pszLine;
    } aClicks[] = {{37, 42, 1, "left 37 42 1\n"}, {600, 500, 1, "left 600 500 1\n"}, {5, 6, 3, "right 5 6 2\n"}};
    for (const auto& click : aClicks) {
        ASSERT_TRUE(xh::Click(*m_pServer, w, click.nX, click.nY, click.nButton));
        EXPECT_TRUE(xh::WaitFor([&] { return LogHas(m_sLog, click.pszLine); }, std::chrono::milliseconds(10000)))
            << click.pszLine << ReadFile(m_sLog);
    }
    xh::Key(*m_pServer, w, "Escape");  // the release may find the window gone
    int nExit = -1;
    ASSERT_TRUE(m_probe.WaitExit(std::chrono::milliseconds(20000), &nExit));
    EXPECT_EQ(nExit, 0);
}

}  // namespace
