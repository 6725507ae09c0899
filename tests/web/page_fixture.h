// The page of `make web` served from a site of the test's own and open in
// headless Chromium, under the frozen calendar clock whose board is known. A
// failure keeps the site's folder, with the logs and the page as it was shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "skip.h"
#include "xbrowser.h"
#include "xgame.h"
#include "xwine.h"

class PageTest : public ::testing::Test {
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
            const std::string sShot = m_site.Dir() + "/failure.png";
            if (m_pBrowser->Screenshot(sShot))
                std::printf("The page at the failure: %s\n", sShot.c_str());
        }
    }

    xw::Site m_site{AnyTestFailed};
    std::unique_ptr<xw::Browser> m_pBrowser;
    xg::Board m_board;
};
