// Window damage for the real-window benchmarks: a launch's first frame, a
// click's frame.
#include "xbench.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <thread>

#include "proc_status.h"

namespace xb {

double MsSince(Clock::time_point tStart)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - tStart).count();
}

double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a[a.size() / 2];
}

double CpuPercentOver(int nPid, std::chrono::milliseconds span)
{
    const std::int64_t n0 = ProcessCpuNs(nPid);
    const auto tStart = Clock::now();
    std::this_thread::sleep_for(span);
    const std::int64_t n1 = ProcessCpuNs(nPid);
    return 100.0 * static_cast<double>(n1 - n0) / 1e6 / MsSince(tStart);
}

const char* TimeStartups(int nLaunches, const std::function<double(bool bGame, xh::Process* pProcess)>& launch,
                         xh::Process* pGame, Startups* pStartups)
{
    xh::Process bare;
    for (int i = 0; i < nLaunches; i++) {
        const double dBare = launch(false, &bare);
        bare.Stop(std::chrono::seconds(2));
        const double dGame = launch(true, pGame);
        if (dGame < 0 || dBare < 0)
            return dGame < 0 ? "game" : "bare program";
        if (i > 0) {
            pStartups->aGame.push_back(dGame);
            pStartups->aBare.push_back(dBare);
            pStartups->aRatio.push_back(dGame / dBare);
        }
        if (i + 1 < nLaunches)
            pGame->Stop(std::chrono::seconds(2));
    }
    return nullptr;
}

namespace {

int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;  // windows may vanish between events
}

bool HasTitle(Display* pDisplay, Window xw, const std::string& sTitle)
{
    char* pszName = nullptr;
    bool bIs = false;
    if (XFetchName(pDisplay, xw, &pszName) && pszName) {
        bIs = sTitle == pszName;
        XFree(pszName);
    }
    return bIs;
}

}  // namespace

Watch::Watch(const std::string& sDisplay) : m_sDisplay(sDisplay)
{
    m_pDisplay = XOpenDisplay(sDisplay.c_str());
    int nDamageError = 0;
    if (m_pDisplay && !XDamageQueryExtension(m_pDisplay, &m_nDamageEvent, &nDamageError)) {
        XCloseDisplay(m_pDisplay);
        m_pDisplay = nullptr;
    }
    if (!m_pDisplay)
        return;
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(m_pDisplay, DefaultRootWindow(m_pDisplay), SubstructureNotifyMask);
    XSync(m_pDisplay, False);
}

Watch::~Watch()
{
    if (m_pDisplay)
        XCloseDisplay(m_pDisplay);
}

bool Watch::Next(XEvent* pEvent, Clock::time_point tDeadline)
{
    while (!XPending(m_pDisplay)) {
        const double dLeft = std::chrono::duration<double, std::milli>(tDeadline - Clock::now()).count();
        if (dLeft <= 0)
            return false;
        pollfd pfd{ConnectionNumber(m_pDisplay), POLLIN, 0};
        poll(&pfd, 1, static_cast<int>(dLeft) + 1);
    }
    XNextEvent(m_pDisplay, pEvent);
    if (pEvent->type == CreateNotify) {
        // Every new window is watched from its birth; its title comes later.
        XDamageCreate(m_pDisplay, pEvent->xcreatewindow.window, XDamageReportNonEmpty);
        XSelectInput(m_pDisplay, pEvent->xcreatewindow.window, PropertyChangeMask);
    } else if (pEvent->type == m_nDamageEvent + XDamageNotify) {
        const auto* pDamage = reinterpret_cast<XDamageNotifyEvent*>(pEvent);
        XDamageSubtract(m_pDisplay, pDamage->damage, None, None);
        // SDL may recreate its window when a renderer needs another visual:
        // follow whichever window carries the title now.
        if (m_game != pDamage->drawable && HasTitle(m_pDisplay, pDamage->drawable, m_sTitle))
            m_game = pDamage->drawable;
    } else if (pEvent->type == PropertyNotify && HasTitle(m_pDisplay, pEvent->xproperty.window, m_sTitle)) {
        m_game = pEvent->xproperty.window;
    } else if (pEvent->type == DestroyNotify && pEvent->xdestroywindow.window == m_game) {
        m_game = 0;
    }
    return true;
}

bool Watch::ShowsFrame(Window xw)
{
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(m_pDisplay, xw, &attrs) || attrs.map_state != IsViewable)
        return false;
    XImage* pImage = XGetImage(m_pDisplay, xw, attrs.width / 4, attrs.height / 4, static_cast<unsigned>(attrs.width / 2),
                               static_cast<unsigned>(attrs.height / 2), AllPlanes, ZPixmap);
    if (!pImage)
        return false;
    bool bFrame = false;
    for (int y = 0; y < pImage->height && !bFrame; y += 7)
        for (int x = 0; x < pImage->width && !bFrame; x += 7)
            bFrame = (XGetPixel(pImage, x, y) & 0xFFFFFF) != 0xFFFFFF;
    XDestroyImage(pImage);
    return bFrame;
}

double Watch::LaunchToFirstFrame(const std::vector<std::string>& argv, const std::string& sDir,
                                 const std::string& sTitle, xh::Process* pProcess)
{
    m_sTitle = sTitle;
    m_game = 0;
    const auto tStart = Clock::now();
    if (!pProcess->Start(argv, {{"DISPLAY", m_sDisplay}}, sDir, "/dev/null"))
        return -1;
    const auto tDeadline = tStart + std::chrono::seconds(20);
    while (Clock::now() < tDeadline) {
        XEvent event;
        if (!Next(&event, std::min(tDeadline, Clock::now() + std::chrono::milliseconds(50)))) {
            if (m_game && ShowsFrame(m_game))  // damage may have come before the title
                return MsSince(tStart);
            continue;
        }
        if (event.type == m_nDamageEvent + XDamageNotify &&
            reinterpret_cast<XDamageNotifyEvent*>(&event)->drawable == m_game && m_game && ShowsFrame(m_game))
            return MsSince(tStart);
    }
    return -1;
}

bool Watch::WaitDamage(Clock::time_point tDeadline)
{
    XEvent event;
    while (Next(&event, tDeadline))
        if (event.type == m_nDamageEvent + XDamageNotify &&
            reinterpret_cast<XDamageNotifyEvent*>(&event)->drawable == m_game)
            return true;
    return false;
}

void Watch::Forget()
{
    XSync(m_pDisplay, False);
    XEvent event;
    while (XPending(m_pDisplay))
        Next(&event, Clock::now());
}

}  // namespace xb
