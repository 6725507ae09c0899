#include "xbrowser.h"

#include "xgame.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace xw {

namespace {

// The name of a program on PATH, or empty.
std::string FindOnPath(const std::string& sName)
{
    const char* pszPath = std::getenv("PATH");
    std::string sPath = pszPath ? pszPath : "";
    std::size_t nStart = 0;
    while (nStart <= sPath.size()) {
        const std::size_t nEnd = std::min(sPath.find(':', nStart), sPath.size());
        const std::string sCandidate = sPath.substr(nStart, nEnd - nStart) + "/" + sName;
        if (nEnd > nStart && ::access(sCandidate.c_str(), X_OK) == 0)
            return sCandidate;
        nStart = nEnd + 1;
    }
    return "";
}

}  // namespace

// ---- the site ---------------------------------------------------------------

Site::~Site()
{
    m_server.Stop();
}

bool Site::Create(const std::string& sPageDir, std::string* psWhy,
                  const std::vector<std::pair<std::string, std::string>>& aHeaders)
{
    for (const char* pszFile : {"index.html", "brindlewick.js", "brindlewick.wasm"}) {
        if (::access((sPageDir + "/" + pszFile).c_str(), R_OK) != 0) {
            *psWhy = sPageDir + "/" + pszFile + " is missing: run `make web`";
            return false;
        }
    }
    m_pDir = std::make_unique<ScratchDir>("web", m_pfnKeep);
    if (!m_pDir->Ok()) {
        *psWhy = "no temporary folder";
        return false;
    }
    m_sDir = m_pDir->Path().string();
    m_sRoot = m_sDir + "/site";
    std::error_code error;
    fs::create_directories(m_sRoot, error);
    // Whatever the site holds, so that a file the page gains is served too.
    for (const fs::directory_entry& entry : fs::directory_iterator(sPageDir, error))
        fs::create_symlink(fs::absolute(entry.path()), m_sRoot + "/" + entry.path().filename().string(), error);

    // Port 0: the kernel picks a free one, which the server announces.
    const std::string sLog = m_sDir + "/server.log";
    std::vector<std::string> aArgv = {"/usr/bin/python3", "-u", BW_SERVE_PY};
    for (const auto& [sName, sValue] : aHeaders) {
        aArgv.push_back("--header");
        aArgv.push_back(sName + ": " + sValue);
    }
    aArgv.insert(aArgv.end(), {m_sRoot, "0"});
    if (!m_server.Start(aArgv, {}, m_sDir, sLog)) {
        *psWhy = "python3 could not be started";
        return false;
    }
    const bool bListening = xh::WaitFor(
        [&] {
            std::ifstream log(sLog);
            std::string sLine;
            while (std::getline(log, sLine)) {
                const std::size_t nAt = sLine.find(" port ");
                if (nAt != std::string::npos) {
                    m_nPort = std::atoi(sLine.c_str() + nAt + 6);
                    return m_nPort > 0;
                }
            }
            return false;
        },
        30s);
    if (!bListening) {
        *psWhy = "the page's server did not start; see " + sLog;
        return false;
    }
    return true;
}

bool Site::Replace(const std::string& sName, const std::string& sFrom)
{
    std::error_code error;
    fs::remove(m_sRoot + "/" + sName, error);
    fs::copy_file(sFrom, m_sRoot + "/" + sName, error);
    return !error;
}

bool Site::Remove(const std::string& sName)
{
    std::error_code error;
    return fs::remove(m_sRoot + "/" + sName, error);
}

bool Site::Deploy(const std::string& sSiteDir, std::string* psWhy)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_sRoot, error))
        fs::remove_all(entry.path(), error);
    fs::copy(sSiteDir, m_sRoot, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        *psWhy = "cannot copy " + sSiteDir + ": " + error.message();
        return false;
    }
    if (xh::Run({"/usr/bin/python3", BW_SITE_WORKER_PY, BW_WORKER_TEMPLATE, m_sRoot}, {}, 60s, m_sDir + "/worker.log") != 0) {
        *psWhy = "the service worker could not be written; see " + m_sDir + "/worker.log";
        return false;
    }
    return true;
}

// ---- the browser ------------------------------------------------------------

std::unique_ptr<Browser> Browser::Start(const std::string& sDriver, const std::string& sDir, std::string* psWhy)
{
    const char* pszChromium = std::getenv("BW_CHROMIUM");
    const std::string sChromium = pszChromium && *pszChromium ? pszChromium : FindOnPath("chromium");
    if (sChromium.empty()) {
        *psWhy = "no chromium on PATH (or in BW_CHROMIUM)";
        return nullptr;
    }
    if (FindOnPath("node").empty()) {
        *psWhy = "no node on PATH";
        return nullptr;
    }
    if (::access((fs::path(sDriver).parent_path() / "node_modules/puppeteer-core").c_str(), R_OK) != 0) {
        *psWhy = "puppeteer-core is not installed beside " + sDriver;
        return nullptr;
    }
    std::unique_ptr<Browser> pBrowser(new Browser());
    pBrowser->m_sDir = sDir;
    std::error_code error;
    fs::create_directories(sDir + "/profile", error);
    const std::string sRequests = sDir + "/requests", sAnswers = sDir + "/answers";
    if (::mkfifo(sRequests.c_str(), 0600) != 0 || ::mkfifo(sAnswers.c_str(), 0600) != 0) {
        *psWhy = "no named pipes in " + sDir;
        return nullptr;
    }
    // Read and write on our side, so that neither open waits for the driver.
    pBrowser->m_nRequestFd = ::open(sRequests.c_str(), O_RDWR | O_CLOEXEC);
    pBrowser->m_nAnswerFd = ::open(sAnswers.c_str(), O_RDWR | O_CLOEXEC);
    if (pBrowser->m_nRequestFd < 0 || pBrowser->m_nAnswerFd < 0 ||
        !pBrowser->m_driver.Start({"node", fs::absolute(sDriver).string(), sChromium, sDir + "/profile", sRequests, sAnswers},
                                  // Chromium keeps its crash reports, and GTK its settings cache, in
                                  // the user's folders whatever the profile: here, in the test's.
                                  {{"XDG_CONFIG_HOME", sDir + "/config"}, {"XDG_CACHE_HOME", sDir + "/cache"}}, sDir,
                                  sDir + "/browser.log")) {
        *psWhy = "the browser driver could not be started";
        return nullptr;
    }
    // The first answer comes once Chromium runs.
    if (!pBrowser->Request({{"cmd", "ping"}}, nullptr, 60s)) {
        *psWhy = "Chromium did not start: " + pBrowser->m_sError + " (see " + sDir + "/browser.log)";
        return nullptr;
    }
    return pBrowser;
}

Browser::~Browser()
{
    if (m_driver.Running()) {
        const std::string sLine = nlohmann::json{{"cmd", "close"}}.dump() + "\n";
        if (::write(m_nRequestFd, sLine.data(), sLine.size()) == static_cast<ssize_t>(sLine.size()))
            m_driver.WaitExit(15s, nullptr);
        m_driver.Stop();
    }
    for (int nFd : {m_nRequestFd, m_nAnswerFd})
        if (nFd >= 0)
            ::close(nFd);
}

bool Browser::Request(const nlohmann::json& request, nlohmann::json* pValue, std::chrono::milliseconds timeout)
{
    m_sError.clear();
    const std::string sLine = request.dump() + "\n";
    if (::write(m_nRequestFd, sLine.data(), sLine.size()) != static_cast<ssize_t>(sLine.size())) {
        m_sError = "the driver takes no more requests";
        return false;
    }
    const auto tDeadline = std::chrono::steady_clock::now() + timeout;
    std::size_t nEnd;
    while ((nEnd = m_sPending.find('\n')) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(tDeadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !m_driver.Running()) {
            m_sError = m_driver.Running() ? "no answer in time to " + request.dump() : "the driver has ended";
            return false;
        }
        pollfd pfd{m_nAnswerFd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 500))) <= 0)
            continue;
        char szBuffer[65536];
        const ssize_t n = ::read(m_nAnswerFd, szBuffer, sizeof szBuffer);
        if (n > 0)
            m_sPending.append(szBuffer, static_cast<std::size_t>(n));
    }
    const nlohmann::json answer = nlohmann::json::parse(m_sPending.substr(0, nEnd), nullptr, false);
    m_sPending.erase(0, nEnd + 1);
    if (answer.is_discarded() || !answer.value("ok", false)) {
        m_sError = answer.is_discarded() ? "an answer that is not JSON" : answer.value("error", std::string("?"));
        return false;
    }
    if (pValue != nullptr)
        *pValue = answer.value("value", nlohmann::json());
    return true;
}

namespace {

void PutScreen(const Screen& screen, nlohmann::json* pRequest)
{
    (*pRequest)["width"] = screen.nWidth;
    (*pRequest)["height"] = screen.nHeight;
    (*pRequest)["scale"] = screen.dScale;
    (*pRequest)["mobile"] = screen.bMobile;
}

}  // namespace

bool Browser::Open(const std::string& sUrl, long nFixedTime, bool bCache, const Screen& screen)
{
    nlohmann::json request{{"cmd", "open"}, {"url", sUrl}, {"cache", bCache}};
    PutScreen(screen, &request);
    if (nFixedTime >= 0)
        request["fixedTimeMs"] = static_cast<double>(nFixedTime) * 1000.0;
    return Request(request, nullptr);
}

nlohmann::json Browser::Eval(const std::string& sExpr)
{
    nlohmann::json value;
    return Request({{"cmd", "eval"}, {"expr", sExpr}}, &value) ? value : nlohmann::json();
}

bool Browser::WaitFor(const std::string& sExpr, std::chrono::milliseconds timeout)
{
    return Request({{"cmd", "wait"}, {"expr", sExpr}, {"timeoutMs", timeout.count()}}, nullptr, timeout + 30s);
}

bool Browser::Canvas(xh::Image* pImage)
{
    const std::string sPath = m_sDir + "/canvas.png";
    nlohmann::json bDrawn;
    if (!Request({{"cmd", "canvas"}, {"path", sPath}}, &bDrawn))
        return false;
    if (bDrawn != true) {
        m_sError = "the canvas is empty";
        return false;
    }
    return LoadPicture(sPath, pImage, &m_sError);
}

bool Browser::Screenshot(const std::string& sPngPath)
{
    return Request({{"cmd", "shot"}, {"path", sPngPath}}, nullptr);
}

bool Browser::Click(int x, int y, const std::string& sButton)
{
    return Request({{"cmd", "click"}, {"x", x}, {"y", y}, {"button", sButton}}, nullptr);
}

bool Browser::Tap(int x, int y, int nHoldMs)
{
    return Request({{"cmd", "tap"}, {"x", x}, {"y", y}, {"holdMs", nHoldMs}}, nullptr);
}

bool Browser::Gesture(const std::string& sKind, double x, double y)
{
    return Request({{"cmd", "gesture"}, {"kind", sKind}, {"x", x}, {"y", y}}, nullptr);
}

bool Browser::Violations(std::vector<std::string>* paViolations)
{
    nlohmann::json value;
    if (!Request({{"cmd", "violations"}}, &value) || !value.is_array())
        return false;
    paViolations->clear();
    for (const auto& violation : value)
        paViolations->push_back(violation.is_string() ? violation.get<std::string>() : violation.dump());
    return true;
}

bool Browser::Key(const std::string& sKey, int nRepeats)
{
    return Request({{"cmd", "key"}, {"key", sKey}, {"repeats", nRepeats}}, nullptr);
}

bool Browser::Viewport(int nWidth, int nHeight)
{
    return Viewport(Screen{nWidth, nHeight});
}

bool Browser::Viewport(const Screen& screen)
{
    nlohmann::json request{{"cmd", "viewport"}};
    PutScreen(screen, &request);
    return Request(request, nullptr);
}

bool Browser::WaitForServiceWorker(std::chrono::milliseconds timeout)
{
    return Request({{"cmd", "worker"}, {"timeoutMs", timeout.count()}}, nullptr, timeout + 30s);
}

bool Browser::InstallabilityErrors(std::string* psErrors)
{
    nlohmann::json errors;
    if (!Request({{"cmd", "installability"}}, &errors) || !errors.is_array())
        return false;
    psErrors->clear();
    for (const nlohmann::json& error : errors)
        *psErrors += error.dump() + "\n";
    return true;
}

bool Browser::Throttle(double dDownKbps, double dUpKbps, double dLatencyMs)
{
    return Request({{"cmd", "throttle"}, {"downKbps", dDownKbps}, {"upKbps", dUpKbps}, {"latencyMs", dLatencyMs}},
                   nullptr);
}

double Browser::RendererCpuSeconds()
{
    nlohmann::json value;
    return Request({{"cmd", "cpu"}}, &value) && value.is_number() ? value.get<double>() : -1.0;
}

}  // namespace xw
