// The site as an installed, offline web app in headless Chromium: a visit
// keeps the page's files in its service worker's cache, so the next one plays
// without the host; a new build deployed to the host is taken up whole within
// a reload or two, never mixed with the old one's files; and Chromium finds
// nothing that keeps it from offering to install the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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
namespace fs = std::filesystem;

class OfflineSite : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(bw::ReferenceFrame(m_site.Root(), bw::StateOf(m_board, 0), &m_aFrameA));
    }

    // A visit that lasts until the game has shown a frame of its own.
    ::testing::AssertionResult Visit()
    {
        if (!m_pBrowser->Open(m_site.Url(), xh::FIXED_TIME) ||
            !m_pBrowser->WaitFor("window.__bwFrames && window.__bwFrames.some((f) => !f.white)", 30s))
            return ::testing::AssertionFailure() << "no frame: " << m_pBrowser->Error();
        return ::testing::AssertionSuccess();
    }

    // Waits for the canvas to hold one of the frames, as the layer stretches
    // it over the canvas; its index, or -1.
    int Shown(const std::vector<const std::vector<std::uint32_t>*>& apFrames)
    {
        int nShown = -1;
        xh::Image canvas;
        xh::WaitFor(
            [&] {
                if (!m_pBrowser->Canvas(&canvas) || canvas.width < 1 || canvas.height < 1)
                    return false;
                for (std::size_t i = 0; i < apFrames.size() && nShown < 0; i++) {
                    const std::vector<std::uint32_t> aWant =
                        bw::StretchedFrame(*apFrames[i], canvas.width, canvas.height);
                    bool bSame = canvas.argb.size() == aWant.size();
                    for (std::size_t p = 0; bSame && p < canvas.argb.size(); p++)
                        bSame = ((canvas.argb[p] ^ aWant[p]) & 0xFFFFFF) == 0;
                    if (bSame)
                        nShown = static_cast<int>(i);
                }
                return nShown >= 0;
            },
            20s);
        return nShown;
    }

    // A left click on the middle of lamp (nCol, nRow), in the canvas's pixels,
    // which the program reads back as 640 x 480 ones.
    bool ClickLamp(int nCol, int nRow)
    {
        xh::Image canvas;
        int nX = 0, nY = 0;
        xg::LampOrigin(m_board, nCol, nRow, &nX, &nY);
        if (!m_pBrowser->Canvas(&canvas) || canvas.width < 1)
            return false;
        nX += xg::CELL / 2;
        nY += xg::CELL / 2;
        return m_pBrowser->Click((2 * nX + 1) * canvas.width / (2 * xg::BB_WIDTH),
                                 (2 * nY + 1) * canvas.height / (2 * xg::BB_HEIGHT), "left");
    }

    std::vector<std::uint32_t> m_aFrameA;
};

TEST_F(OfflineSite, ASecondVisitPlaysWithTheHostGone)
{
    ASSERT_TRUE(Visit());
    ASSERT_TRUE(m_pBrowser->WaitForServiceWorker(60s)) << m_pBrowser->Error();
    m_site.StopServer();

    ASSERT_TRUE(Visit());
    EXPECT_EQ(m_pBrowser->Eval("!!navigator.serviceWorker.controller"), true);
    EXPECT_EQ(Shown({&m_aFrameA}), 0) << "the first frame, from the cached pictures and fonts";
    ASSERT_TRUE(ClickLamp(2, 1)) << m_pBrowser->Error();
    std::vector<std::uint32_t> aClicked;
    ASSERT_TRUE(bw::ReferenceFrame(m_site.Root(), bw::StateOf(xg::Toggled(m_board, 2, 1), 1), &aClicked));
    EXPECT_EQ(Shown({&aClicked}), 0) << "a click plays";
}

// Build B differs from A in a file of each way the page loads one: the
// document, the program's script and a picture its start-up fetches.
TEST_F(OfflineSite, ANewBuildIsTakenWholeWithinAReloadOrTwo)
{
    ASSERT_TRUE(Visit());
    ASSERT_TRUE(m_pBrowser->WaitForServiceWorker(60s)) << m_pBrowser->Error();

    const std::string sB = m_site.Dir() + "/build-b";
    std::error_code error;
    fs::copy(BW_WEB_DIR, sB, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    std::ifstream in(sB + "/index.html");
    std::string sPage((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_NE(sPage.find("<head>"), std::string::npos);
    sPage.replace(sPage.find("<head>"), 6, "<head><meta name=\"bw-build\" content=\"B\">");
    std::ofstream(sB + "/index.html") << sPage;
    std::ofstream(sB + "/brindlewick.js", std::ios::app) << "\nwindow.bwBuild = \"B\";\n";
    ASSERT_EQ(xh::Run({"convert", "-size", "640x480", "xc:#204060", "-quality", "95", sB + "/background.jpg"}, {}, 30s),
              0);
    std::vector<std::uint32_t> aFrameB;
    ASSERT_TRUE(bw::ReferenceFrame(sB, bw::StateOf(m_board, 0), &aFrameB));
    std::string sWhy;
    ASSERT_TRUE(m_site.Deploy(sB, &sWhy)) << sWhy;
    std::ifstream worker(m_site.Root() + "/sw.js");
    std::string sLine, sCacheB;
    while (sCacheB.empty() && std::getline(worker, sLine))
        if (sLine.rfind("const BUILD = \"", 0) == 0)
            sCacheB = sLine.substr(15, sLine.find('"', 15) - 15);
    ASSERT_FALSE(sCacheB.empty());

    // Which build each of the page's three files came from; one build or the other, whole.
    const auto builds = [&]() {
        const nlohmann::json marks = m_pBrowser->Eval(
            "[document.querySelector('meta[name=bw-build]') ? 'B' : 'A', window.bwBuild === 'B' ? 'B' : 'A']");
        const int nFrame = Shown({&m_aFrameA, &aFrameB});
        return marks.dump() + " " + (nFrame == 0 ? "A" : nFrame == 1 ? "B" : "?");
    };
    ASSERT_TRUE(Visit());
    const std::string sSecond = builds();
    EXPECT_TRUE(sSecond == R"(["A","A"] A)" || sSecond == R"(["B","B"] B)") << sSecond;

    // The reload that follows B's install runs B.
    const std::string sCacheReady = "caches.has('" + sCacheB +
                                    "').then((b) => b && navigator.serviceWorker"
                                    ".getRegistration()).then((r) => !!r && !r.installing && !r.waiting)";
    ASSERT_TRUE(xh::WaitFor([&] { return m_pBrowser->Eval(sCacheReady) == true; }, 60s)) << m_pBrowser->Error();
    ASSERT_TRUE(Visit());
    EXPECT_EQ(builds(), R"(["B","B"] B)");
    // A's cache goes once no page uses it.
    const nlohmann::json want = nlohmann::json::array({sCacheB, "brindlewick-pages"});  // in sorted order
    EXPECT_TRUE(xh::WaitFor([&] { return m_pBrowser->Eval("caches.keys().then((k) => k.sort())") == want; }, 20s))
        << m_pBrowser->Eval("caches.keys()").dump();
}

TEST_F(OfflineSite, ChromiumOffersToInstallThePage)
{
    ASSERT_TRUE(Visit());
    ASSERT_TRUE(m_pBrowser->WaitForServiceWorker(60s)) << m_pBrowser->Error();
    std::string sErrors;
    ASSERT_TRUE(m_pBrowser->InstallabilityErrors(&sErrors)) << m_pBrowser->Error();
    EXPECT_EQ(sErrors, "");
    const nlohmann::json manifest =
        m_pBrowser->Eval("fetch(document.querySelector('link[rel=manifest]').href).then((r) => r.json())"
                         ".then((m) => [m.display, m.icons.map((i) => i.sizes).join(' ')])");
    EXPECT_EQ(manifest, nlohmann::json::array({"standalone", "192x192 512x512"}));
}

}  // namespace

namespace {

// The site as make web-serve and the tests serve it (tools/web/serve.py), to
// the rules docs/web.md gives a host: the module's type, gzip where it pays,
// and revalidation.
TEST(ServedSite, AsAStaticHostShouldServeIt)
{
    xw::Site site;
    std::string sWhy;
    if (!site.Create(BW_WEB_DIR, &sWhy))
        SKIP_OR_FAIL(sWhy);
    // One request a line: path, Accept-Encoding, If-Modified-Since; out: status, three headers, body's length.
    const std::string sScript = R"(
import gzip, http.client, json, sys
url = sys.argv[1].split("/")[2]
out = []
for path, encoding, since in json.loads(sys.argv[2]):
    c = http.client.HTTPConnection(url)
    headers = {"Accept-Encoding": encoding}
    if since:
        c.request("HEAD", path)
        headers["If-Modified-Since"] = c.getresponse().getheader("Last-Modified")
        c.close()
        c = http.client.HTTPConnection(url)
    c.request("GET", path, headers=headers)
    r = c.getresponse()
    body = r.read()
    if r.getheader("Content-Encoding") == "gzip":
        body = gzip.decompress(body)
    out.append([r.status, r.getheader("Content-Type"), r.getheader("Content-Encoding"), r.getheader("Cache-Control"), len(body)])
open(sys.argv[3], "w").write(json.dumps(out))
)";
    const nlohmann::json requests = nlohmann::json::array({{"/brindlewick.wasm", "gzip, deflate", false},
                                                           {"/brindlewick.wasm", "identity", false},
                                                           {"/", "gzip", false},
                                                           {"/background.jpg", "gzip", false},
                                                           {"/manifest.webmanifest", "gzip", false},
                                                           {"/index.html", "gzip", true},
                                                           {"/no-such-file", "gzip", false}});
    const std::string sOut = site.Dir() + "/answers.json";
    ASSERT_EQ(xh::Run({"/usr/bin/python3", "-c", sScript, site.Url(), requests.dump(), sOut}, {}, 60s,
                      site.Dir() + "/client.log"),
              0);
    std::ifstream in(sOut);
    const nlohmann::json answers = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(answers.is_array() && answers.size() == requests.size());
    const auto size = [&](const char* pszName) {
        return static_cast<long>(fs::file_size(std::string(BW_WEB_DIR) + "/" + pszName));
    };
    const nlohmann::json want = nlohmann::json::array({
        {200, "application/wasm", "gzip", "no-cache", size("brindlewick.wasm")},
        {200, "application/wasm", nullptr, "no-cache", size("brindlewick.wasm")},
        {200, "text/html", "gzip", "no-cache", size("index.html")},
        {200, "image/jpeg", nullptr, "no-cache", size("background.jpg")},  // compressed already
        {200, "application/manifest+json", "gzip", "no-cache", size("manifest.webmanifest")},
        {304, nullptr, nullptr, "no-cache", 0},
    });
    for (std::size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(answers[i], want[i]) << requests[i].dump();
    EXPECT_EQ(answers.back()[0], 404);
}

}  // namespace
