// The browser build in headless Chromium: the page served from a folder of
// the test's own on the loopback interface, and a browser driven over the
// DevTools protocol (tests/web/driver.mjs, on puppeteer-core), with real
// input at canvas pixels.
//
//     xw::Site site;
//     if (!site.Create(BW_WEB_DIR, &sWhy)) XH_SKIP_OR_FAIL(sWhy);   // fails under CI=true
//     site.Replace("background.jpg", "/tmp/800x600.jpg");
//     auto pBrowser = xw::Browser::Start(BW_DRIVER, site.Dir() + "/chromium", &sWhy);
//     pBrowser->Open(site.Url(), xh::FIXED_TIME);
//     pBrowser->WaitFor("document.querySelector('.bw-dialog')", 30s);
//     xh::Image frame;
//     pBrowser->Canvas(&frame);                                     // the canvas's own pixels
//     pBrowser->Click(120, 200, "left");
//     pBrowser->Key("Escape");
//
// Nothing here sleeps a fixed time: every wait is for a condition in the page.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "scratch_dir.h"
#include "xharness.h"

namespace xw {

using namespace std::chrono_literals;

// A folder holding the page's files (links into the browser build), served
// on 127.0.0.1 at a port of its own; a test may put other pictures in place.
// pfnKeep says at the end whether to keep the folder (ScratchDir's): with
// AnyTestFailed (skip.h), a failure keeps the server's and the browser's logs.
class Site {
public:
    explicit Site(bool (*pfnKeep)() = nullptr) : m_pfnKeep(pfnKeep) {}
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;
    ~Site();

    // Every answer carries the headers given (name, value).
    bool Create(const std::string& sPageDir, std::string* psWhy,
                const std::vector<std::pair<std::string, std::string>>& aHeaders = {});
    bool Replace(const std::string& sName, const std::string& sFrom);  // another file under the name
    bool Remove(const std::string& sName);                            // the server answers 404
    // Another build in place of the served one: sSiteDir's files, copied,
    // with the service worker written afresh for them, as the build does.
    bool Deploy(const std::string& sSiteDir, std::string* psWhy);
    void StopServer() { m_server.Stop(); }                            // the host goes away
    const std::string& Dir() const { return m_sDir; }                 // also a place for logs
    const std::string& Root() const { return m_sRoot; }               // the page's files
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/"; }

private:
    bool (*m_pfnKeep)();
    std::unique_ptr<ScratchDir> m_pDir;
    std::string m_sDir;   // m_pDir's
    std::string m_sRoot;  // what is served
    int m_nPort = 0;
    xh::Process m_server;
};

// The browser's window: its size in CSS pixels, the device pixel ratio, and
// whether it is a phone's (a mobile viewport, with touch).
struct Screen {
    int nWidth = 1024;
    int nHeight = 768;
    double dScale = 1.0;
    bool bMobile = false;
};

class Browser {
public:
    // Chromium from BW_CHROMIUM, else `chromium` on PATH; sDriver is the
    // driver script beside its node_modules. sDir holds the profile and logs.
    static std::unique_ptr<Browser> Start(const std::string& sDriver, const std::string& sDir, std::string* psWhy);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // A new page at sUrl; nFixedTime (seconds since 1970) freezes the page's
    // calendar clock, as libfaketime does for the desktop tests. Without
    // bCache every file is fetched afresh, past the HTTP cache and the
    // service worker, as on a first visit.
    bool Open(const std::string& sUrl, long nFixedTime = -1, bool bCache = true, const Screen& screen = {});
    // The value of a page expression; null after a failure (see Error()).
    nlohmann::json Eval(const std::string& sExpr);
    bool WaitFor(const std::string& sExpr, std::chrono::milliseconds timeout);
    // The canvas's pixels, 0xFFRRGGBB; false when it has none.
    bool Canvas(xh::Image* pImage);
    bool Screenshot(const std::string& sPngPath);
    bool Click(int x, int y, const std::string& sButton);  // canvas pixels; "left" or "right"
    // A finger down and up at a canvas pixel, held nHoldMs in between.
    bool Tap(int x, int y, int nHoldMs = 0);
    // A two-finger pinch ("pinch") or a one-finger drag down ("drag") from
    // a point of the page, in CSS pixels.
    bool Gesture(const std::string& sKind, double x, double y);
    // What the page's content policy blocked so far; false when it cannot be read.
    bool Violations(std::vector<std::string>* paViolations);
    // A DOM key name ("Escape", "Enter"); nRepeats auto-repeats while it is held.
    bool Key(const std::string& sKey, int nRepeats = 0);
    bool Viewport(int nWidth, int nHeight);
    bool Viewport(const Screen& screen);
    // Until the page's service worker is active, its files cached; false when none comes.
    bool WaitForServiceWorker(std::chrono::milliseconds timeout);
    // Why Chromium would not offer to install the page (CDP Page.getInstallabilityErrors), one per line.
    bool InstallabilityErrors(std::string* psErrors);
    // The link of later loads, in kbit/s and ms of latency (CDP
    // Network.emulateNetworkConditions); 0s lift the limits.
    bool Throttle(double dDownKbps, double dUpKbps, double dLatencyMs);
    // CPU seconds the page's renderer processes have used so far.
    double RendererCpuSeconds();
    const std::string& Error() const { return m_sError; }

private:
    Browser() = default;
    bool Request(const nlohmann::json& request, nlohmann::json* pValue, std::chrono::milliseconds timeout = 60s);

    std::string m_sDir;
    xh::Process m_driver;
    int m_nRequestFd = -1;
    int m_nAnswerFd = -1;
    std::string m_sPending;  // answer text read past the last line
    std::string m_sError;
};

}  // namespace xw
