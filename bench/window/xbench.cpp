// Xvfb, processes, CPU and memory readings, and window damage for the
// real-window benchmarks.
#include "xbench.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace xb {

double MsSince(Clock::time_point tStart)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - tStart).count();
}

pid_t Spawn(const std::vector<std::string>& argv, const char* pszDir, const std::string& sDisplay)
{
    const pid_t nPid = fork();
    if (nPid == 0) {
        setpgid(0, 0);
        setenv("DISPLAY", sDisplay.c_str(), 1);
        if (pszDir && chdir(pszDir) != 0)
            _exit(127);
        const int nNull = open("/dev/null", O_RDWR);
        dup2(nNull, STDIN_FILENO);
        dup2(nNull, STDOUT_FILENO);
        dup2(nNull, STDERR_FILENO);
        std::vector<char*> apszArgs;
        for (const std::string& s : argv)
            apszArgs.push_back(const_cast<char*>(s.c_str()));
        apszArgs.push_back(nullptr);
        execvp(apszArgs[0], apszArgs.data());
        _exit(127);
    }
    if (nPid > 0)
        setpgid(nPid, nPid);  // also here: Stop may come before the child has run
    return nPid;
}

void Stop(pid_t nPid)
{
    if (nPid <= 0)
        return;
    kill(-nPid, SIGTERM);
    for (int i = 0; i < 200; i++) {
        if (waitpid(nPid, nullptr, WNOHANG) == nPid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-nPid, SIGKILL);
    waitpid(nPid, nullptr, 0);
}

std::int64_t CpuNs(pid_t nPid)
{
    const std::string sTasks = "/proc/" + std::to_string(nPid) + "/task";
    DIR* pDir = opendir(sTasks.c_str());
    if (pDir == nullptr)
        return -1;
    std::int64_t nTotal = 0;
    while (const dirent* pEntry = readdir(pDir)) {
        if (pEntry->d_name[0] == '.')
            continue;
        std::ifstream in(sTasks + "/" + pEntry->d_name + "/schedstat");
        long long nRun = 0;
        if (in >> nRun)
            nTotal += nRun;
    }
    closedir(pDir);
    return nTotal;
}

std::int64_t ContextSwitches(pid_t nPid)
{
    const std::string sTasks = "/proc/" + std::to_string(nPid) + "/task";
    DIR* pDir = opendir(sTasks.c_str());
    if (pDir == nullptr)
        return -1;
    std::int64_t nTotal = 0;
    while (const dirent* pEntry = readdir(pDir)) {
        if (pEntry->d_name[0] == '.')
            continue;
        std::ifstream in(sTasks + "/" + pEntry->d_name + "/status");
        for (std::string sLine; std::getline(in, sLine);)
            if (sLine.rfind("voluntary_ctxt_switches:", 0) == 0 || sLine.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                nTotal += std::atoll(sLine.c_str() + sLine.find(':') + 1);
    }
    closedir(pDir);
    return nTotal;
}

long PeakRssKb(pid_t nPid)
{
    std::ifstream in("/proc/" + std::to_string(nPid) + "/status");
    for (std::string sLine; std::getline(in, sLine);)
        if (sLine.rfind("VmHWM:", 0) == 0)
            return std::atol(sLine.c_str() + 6);
    return -1;
}

XServer::XServer(int nWidth, int nHeight)
{
    // Formatted into buffers: GCC 12 sees overlaps that are not there in
    // string concatenations here.
    char szSocket[64], szName[16], szScreen[32];
    int nDisplay = 90;
    for (;; nDisplay++) {
        std::snprintf(szSocket, sizeof szSocket, "/tmp/.X11-unix/X%d", nDisplay);
        if (nDisplay >= 200 || access(szSocket, F_OK) != 0)
            break;
    }
    std::snprintf(szName, sizeof szName, ":%d", nDisplay);
    std::snprintf(szScreen, sizeof szScreen, "%dx%dx24", nWidth, nHeight);
    m_sName = szName;
    m_nPid = Spawn({"Xvfb", m_sName, "-screen", "0", szScreen, "-nolisten", "tcp"}, nullptr, m_sName);
    const auto tStart = Clock::now();
    while (access(szSocket, F_OK) != 0 && MsSince(tStart) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_bOk = access(szSocket, F_OK) == 0;
}

XServer::~XServer()
{
    Stop(m_nPid);
}

namespace {

int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;  // windows may vanish between events
}

bool HasTitle(Display* pDisplay, Window w, const std::string& sTitle)
{
    char* pszName = nullptr;
    bool bIs = false;
    if (XFetchName(pDisplay, w, &pszName) && pszName) {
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
        const double fLeft = std::chrono::duration<double, std::milli>(tDeadline - Clock::now()).count();
        if (fLeft <= 0)
            return false;
        pollfd pfd{ConnectionNumber(m_pDisplay), POLLIN, 0};
        poll(&pfd, 1, static_cast<int>(fLeft) + 1);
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

bool Watch::ShowsFrame(Window w)
{
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(m_pDisplay, w, &attrs) || attrs.map_state != IsViewable)
        return false;
    XImage* pImage = XGetImage(m_pDisplay, w, attrs.width / 4, attrs.height / 4, static_cast<unsigned>(attrs.width / 2),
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

double Watch::LaunchToFirstFrame(const std::vector<std::string>& argv, const char* pszDir, const std::string& sTitle,
                                 pid_t* pPid)
{
    m_sTitle = sTitle;
    m_game = 0;
    const auto tStart = Clock::now();
    *pPid = Spawn(argv, pszDir, m_sDisplay);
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
