// The browser build's figures, in headless Chromium over loopback, each beside
// a bare page measured in the same run: the page's weight as a server that
// compresses would send it, navigation to the first presented frame on a first
// visit, over loopback and over a slow link from a gzipping host (serve.py),
// and the CPU the page's renderer spends while the game idles.
//
//     bench_web SITE_DIR DRIVER
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "xbrowser.h"

namespace {

using namespace std::chrono_literals;

constexpr int LOADS = 7;
// A slow mobile link: 1.6 Mbit/s down, 0.75 Mbit/s up, 150 ms each way.
constexpr double SLOW_DOWN_KBPS = 1600, SLOW_UP_KBPS = 750, SLOW_LATENCY_MS = 150;
constexpr int SLOW_LOADS = 3;
// After the first frame the engine still compiles the program's hot code
// and collects what start-up left, in the background, for some ten seconds;
// idling is measured after that, over ten seconds, since the renderer's CPU
// time comes in steps of ten milliseconds.
constexpr auto SETTLE = 10s;
constexpr auto IDLE = 10s;

// A page that draws one frame into a canvas as soon as it can.
constexpr const char* BARE_PAGE =
    "<!doctype html><title>bare</title><canvas width=640 height=480></canvas><script>"
    "const c = document.querySelector('canvas').getContext('2d');"
    "c.putImageData(new ImageData(new Uint8ClampedArray(640 * 480 * 4).fill(255).map((v, i) => i % 4 ? 0 : 255),"
    " 640, 480), 0, 0);</script>";

double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a[a.size() / 2];
}

// Bytes of the file gzipped at the highest level, as a server would send it.
long GzippedBytes(const std::string& sPath)
{
    std::ifstream file(sPath, std::ios::binary);
    const std::string sData((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return -1;
    std::vector<unsigned char> abyOut(deflateBound(&stream, sData.size()) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sData.data()));
    stream.avail_in = static_cast<uInt>(sData.size());
    stream.next_out = abyOut.data();
    stream.avail_out = static_cast<uInt>(abyOut.size());
    const int nResult = deflate(&stream, Z_FINISH);
    const long nBytes = static_cast<long>(stream.total_out);
    deflateEnd(&stream);
    return nResult == Z_STREAM_END ? nBytes : -1;
}

// The paths the server answered with 200, from its log.
std::set<std::string> Served(const std::string& sLog)
{
    std::set<std::string> aPaths;
    std::ifstream log(sLog);
    std::string sLine;
    while (std::getline(log, sLine)) {
        const std::size_t nGet = sLine.find("\"GET ");
        const std::size_t nEnd = nGet == std::string::npos ? nGet : sLine.find(' ', nGet + 5);
        if (nEnd != std::string::npos && sLine.compare(nEnd, 15, " HTTP/1.1\" 200 ") == 0)
            aPaths.insert(sLine.substr(nGet + 5, nEnd - nGet - 5));
    }
    return aPaths;
}

bool FirstFrameMs(xw::Browser& browser, const std::string& sUrl, double* pdMs)
{
    if (!browser.Open(sUrl, -1, false) ||
        !browser.WaitFor("window.__bwFrames && window.__bwFrames.some((f) => !f.white)", 30s))
        return false;
    const nlohmann::json at = browser.Eval("window.__bwFrames.find((f) => !f.white).at");
    *pdMs = at.is_number() ? at.get<double>() : -1;
    return *pdMs >= 0;
}

bool IdleCpuPercent(xw::Browser& browser, const std::string& sUrl, double* pdPercent)
{
    double dFirst = 0;
    if (!FirstFrameMs(browser, sUrl, &dFirst))
        return false;
    std::this_thread::sleep_for(SETTLE);
    const double dStart = browser.RendererCpuSeconds();
    const auto tStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(IDLE);
    const double dEnd = browser.RendererCpuSeconds();
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    *pdPercent = 100.0 * (dEnd - dStart) / dSeconds;
    return dStart >= 0 && dEnd >= dStart;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_web SITE_DIR DRIVER\n");
        return 2;
    }
    std::string sWhy;
    xw::Site site;
    if (!site.Create(argv[1], &sWhy)) {
        std::fprintf(stderr, "bench_web: %s\n", sWhy.c_str());
        return 1;
    }
    std::ofstream(site.Root() + "/bare.html") << BARE_PAGE;
    const std::unique_ptr<xw::Browser> pBrowser = xw::Browser::Start(argv[2], site.Dir() + "/browser", &sWhy);
    if (!pBrowser) {
        std::fprintf(stderr, "bench_web: %s\n", sWhy.c_str());
        return 1;
    }
    xw::Browser& browser = *pBrowser;
    const std::string sGame = site.Url(), sBare = site.Url() + "bare.html";

    // Taken in turn, so that both see the machine's slow spells alike.
    const auto loads = [&](int nLoads, std::vector<double>* paGame, std::vector<double>* paBare, const char* pszOver) {
        for (int i = 0; i < nLoads; i++) {
            double dGame = 0, dBare = 0;
            if (!FirstFrameMs(browser, sGame, &dGame) || !FirstFrameMs(browser, sBare, &dBare)) {
                std::fprintf(stderr, "bench_web: no first frame%s: %s\n", pszOver, browser.Error().c_str());
                return false;
            }
            paGame->push_back(dGame);
            paBare->push_back(dBare);
        }
        return true;
    };
    std::vector<double> aGame, aBare, aSlow, aSlowBare;
    if (!loads(LOADS, &aGame, &aBare, ""))
        return 1;
    if (!browser.Throttle(SLOW_DOWN_KBPS, SLOW_UP_KBPS, SLOW_LATENCY_MS)) {
        std::fprintf(stderr, "bench_web: %s\n", browser.Error().c_str());
        return 1;
    }
    if (!loads(SLOW_LOADS, &aSlow, &aSlowBare, " over the slow link"))
        return 1;
    browser.Throttle(0, 0, 0);

    // Each file once, though the page asks for index.html as / and its worker by name.
    std::set<std::string> aNames;
    for (const std::string& sPath : Served(site.Dir() + "/server.log"))
        if (sPath != "/bare.html")
            aNames.insert(sPath == "/" ? std::string("index.html") : sPath.substr(1));
    long nBytes = 0;
    std::string sFiles;
    for (const std::string& sName : aNames) {
        nBytes += GzippedBytes(site.Root() + "/" + sName);
        sFiles += (sFiles.empty() ? "" : " ") + sName;
    }

    double dIdle = 0, dIdleBare = 0;
    if (!IdleCpuPercent(browser, sGame, &dIdle) || !IdleCpuPercent(browser, sBare, &dIdleBare)) {
        std::fprintf(stderr, "bench_web: %s\n", browser.Error().c_str());
        return 1;
    }

    std::printf("web-page-kb: %.0f (gzipped: %s)\n", static_cast<double>(nBytes) / 1024.0, sFiles.c_str());
    std::printf("web-first-frame-ms: %.0f (median of %d first visits; a bare page's first frame: %.0f)\n",
                Median(aGame), LOADS, Median(aBare));
    std::printf("web-first-frame-slow-ms: %.0f (median of %d first visits over %.1f/%.2f Mbit/s, %.0f ms, gzipped;"
                " a bare page's: %.0f)\n",
                Median(aSlow), SLOW_LOADS, SLOW_DOWN_KBPS / 1000, SLOW_UP_KBPS / 1000, SLOW_LATENCY_MS,
                Median(aSlowBare));
    std::printf("web-idle-cpu-percent: %.2f (an idle bare page: %.2f)\n", dIdle, dIdleBare);
    return 0;
}
