// The Linux build and the browser build draw the same frame for the same
// seed: the Linux program in an Xvfb with the calendar clock frozen by
// libfaketime, the page in headless Chromium with its clock frozen at the same
// second. The Linux client area is the window's whole 648 x 514 (no window
// manager), the browser's as large as the page has room for (frame_agreement.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frame_agreement.h"
#include "skip.h"
#include "xbrowser.h"
#include "xgame.h"
#include "xharness.h"
#include "xwine.h"

using namespace std::chrono_literals;

namespace {

TEST(BrowserDifferential, TheBrowserAndLinuxBuildsDrawTheSameFrame)
{
    std::string sWhy;
    xw::Site site;
    if (!site.Create(BW_WEB_DIR, &sWhy))
        SKIP_OR_FAIL(sWhy);
    const std::unique_ptr<xw::Browser> pBrowser = xw::Browser::Start(BW_DRIVER, site.Dir() + "/browser", &sWhy);
    if (!pBrowser)
        SKIP_OR_FAIL(sWhy);
    const std::unique_ptr<xh::XServer> pServer = xh::XServer::Start(false, &sWhy);
    if (!pServer)
        SKIP_OR_FAIL(sWhy);
    xh::FixedClock clock;
    if (!clock.Start(&sWhy))
        SKIP_OR_FAIL(sWhy);
    xh::Image sheet, background;
    ASSERT_TRUE(xg::LoadGamePictures(BW_ASSETS_DIR, &sheet, &background, &sWhy)) << sWhy;
    const xg::Board board = xg::ScrambledBoard(static_cast<std::uint32_t>(xh::FIXED_TIME));

    // Each shows the board the clock gives before its frame is taken.
    xh::Env env = xh::FixedLocale();
    env.insert(env.end(), clock.Environment().begin(), clock.Environment().end());
    env.emplace_back("DISPLAY", pServer->Name());
    xh::Process game;
    ASSERT_TRUE(game.Start({BW_LINUX_GAME}, env, BW_ASSETS_DIR, site.Dir() + "/linux.log"));
    const Window window = xh::FindWindow(*pServer, "Brindlewick", 60s);
    ASSERT_NE(window, 0u) << "no Linux window; see " << site.Dir() << "/linux.log";
    xh::Image onLinux, inBrowser;
    const auto shows = [&](const xh::Image& image) {
        return xg::CheckLamps(xg::Screen(image), board, sheet, background, FRAME_TOLERANCE).aErrors.empty();
    };
    EXPECT_TRUE(xh::WaitFor([&] { return xh::Capture(*pServer, window, &onLinux) && shows(onLinux); }, 30s))
        << "the Linux window never showed the board";
    ASSERT_TRUE(pBrowser->Open(site.Url(), xh::FIXED_TIME)) << pBrowser->Error();
    EXPECT_TRUE(xh::WaitFor([&] { return pBrowser->Canvas(&inBrowser) && shows(inBrowser); }, 30s))
        << "the page never showed the board";

    const xg::Screen linuxScreen(onLinux), browserScreen(inBrowser);
    ExpectSameFrame({"linux", &linuxScreen}, {"browser", &browserScreen}, board, sheet, background);

    xh::Key(*pServer, window, "Escape");
    game.WaitExit(30s, nullptr);
}

}  // namespace
