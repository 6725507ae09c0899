// Start-up time, peak memory and idle CPU of the game in a real X window.
//
// Starts its own Xvfb, launches the game, and watches the window with the
// DAMAGE extension: the first presented frame is the first damage after which
// the client area is no longer the white of the first paint. Then the game is
// left alone for a few seconds to measure what an idle frame loop costs.
//
//   bench_startup <path to brindlewick> <assets dir>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

pid_t Spawn(const std::vector<std::string>& args, const char* pszDir, const std::string& sDisplay)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", sDisplay.c_str(), 1);
        if (pszDir && chdir(pszDir) != 0)
            _exit(127);
        const int nNull = open("/dev/null", O_WRONLY);
        dup2(nNull, STDOUT_FILENO);
        dup2(nNull, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& s : args)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Cumulative user + system CPU of a process, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t nEnd = s.rfind(')');
    if (nEnd == std::string::npos)
        return -1;
    std::istringstream fields(s.substr(nEnd + 2));
    std::string f;
    long nUser = 0, nSystem = 0;
    for (int i = 3; fields >> f; i++) {
        if (i == 14)
            nUser = std::stol(f);
        if (i == 15) {
            nSystem = std::stol(f);
            break;
        }
    }
    return nUser + nSystem;
}

long PeakRssKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

bool IsGameWindow(Display* pDisplay, Window w)
{
    char* pszName = nullptr;
    bool bIs = false;
    if (XFetchName(pDisplay, w, &pszName) && pszName) {
        bIs = std::strcmp(pszName, "Brindlewick") == 0;
        XFree(pszName);
    }
    return bIs;
}

// True once the window shows something other than the first paint's white.
bool ShowsFrame(Display* pDisplay, Window w)
{
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(pDisplay, w, &attrs) || attrs.map_state != IsViewable)
        return false;
    XImage* pImage = XGetImage(pDisplay, w, attrs.width / 4, attrs.height / 4, static_cast<unsigned>(attrs.width / 2),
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

struct Run {
    double fStartupMs = -1;
    long nPeakRssKb = -1;
    double fIdleCpuPercent = -1;
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

Run MeasureOnce(const std::string& sGame, const std::string& sAssets, const std::string& sDisplay, bool bIdle)
{
    Run run;
    Display* pDisplay = XOpenDisplay(sDisplay.c_str());
    if (!pDisplay)
        return run;
    int nDamageEvent = 0, nDamageError = 0;
    if (!XDamageQueryExtension(pDisplay, &nDamageEvent, &nDamageError)) {
        XCloseDisplay(pDisplay);
        return run;
    }
    XSetErrorHandler(IgnoreXErrors);  // windows may vanish between events
    XSelectInput(pDisplay, DefaultRootWindow(pDisplay), SubstructureNotifyMask);
    XSync(pDisplay, False);

    const auto t0 = Clock::now();
    const pid_t pid = Spawn({sGame}, sAssets.c_str(), sDisplay);
    std::vector<Window> watched;
    Window game = 0;
    while (run.fStartupMs < 0 && MsSince(t0) < 20000) {
        if (!XPending(pDisplay)) {
            pollfd pfd{ConnectionNumber(pDisplay), POLLIN, 0};
            poll(&pfd, 1, 50);
            if (game && ShowsFrame(pDisplay, game))  // damage may have come before we watched
                run.fStartupMs = MsSince(t0);
            continue;
        }
        XEvent event;
        XNextEvent(pDisplay, &event);
        if (event.type == CreateNotify) {
            const Window w = event.xcreatewindow.window;
            XDamageCreate(pDisplay, w, XDamageReportNonEmpty);
            XSelectInput(pDisplay, w, PropertyChangeMask);
            watched.push_back(w);
        } else if (event.type == nDamageEvent + XDamageNotify) {
            const auto* pDamage = reinterpret_cast<XDamageNotifyEvent*>(&event);
            XDamageSubtract(pDisplay, pDamage->damage, None, None);
            // SDL may recreate its window when the renderer needs another
            // visual: follow whichever window carries the title now.
            if (game != pDamage->drawable && IsGameWindow(pDisplay, pDamage->drawable))
                game = pDamage->drawable;
            if (game == pDamage->drawable && ShowsFrame(pDisplay, game))
                run.fStartupMs = MsSince(t0);
        } else if (event.type == PropertyNotify && IsGameWindow(pDisplay, event.xproperty.window)) {
            game = event.xproperty.window;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == game) {
            game = 0;
        }
    }

    if (run.fStartupMs >= 0 && bIdle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long nTicks0 = CpuTicks(pid);
        const auto tIdle = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const long nTicks1 = CpuTicks(pid);
        const double fSeconds = MsSince(tIdle) / 1000.0;
        run.fIdleCpuPercent = 100.0 * static_cast<double>(nTicks1 - nTicks0) /
                              static_cast<double>(sysconf(_SC_CLK_TCK)) / fSeconds;
    }
    run.nPeakRssKb = PeakRssKb(pid);
    Stop(pid);
    XCloseDisplay(pDisplay);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <brindlewick> <assets dir>\n", argv[0]);
        return 2;
    }
    const std::string sGame = argv[1], sAssets = argv[2];

    int nDisplay = 90;
    while (nDisplay < 200 && access(("/tmp/.X11-unix/X" + std::to_string(nDisplay)).c_str(), F_OK) == 0)
        nDisplay++;
    const std::string sDisplay = ":" + std::to_string(nDisplay);
    const pid_t xvfb = Spawn({"Xvfb", sDisplay, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, nullptr, sDisplay);
    const std::string sSocket = "/tmp/.X11-unix/X" + std::to_string(nDisplay);
    const auto tX = Clock::now();
    while (access(sSocket.c_str(), F_OK) != 0 && MsSince(tX) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (access(sSocket.c_str(), F_OK) != 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        Stop(xvfb);
        return 1;
    }

    // The first run warms the file cache; the median of the rest is reported.
    std::vector<double> startups;
    Run last;
    for (int i = 0; i < 8; i++) {
        last = MeasureOnce(sGame, sAssets, sDisplay, i == 7);
        if (last.fStartupMs < 0) {
            std::fprintf(stderr, "the game showed no frame\n");
            Stop(xvfb);
            return 1;
        }
        if (i > 0)
            startups.push_back(last.fStartupMs);
    }
    std::sort(startups.begin(), startups.end());
    Stop(xvfb);

    std::printf("startup-ms: %.0f\n", startups[startups.size() / 2]);
    std::printf("peak-rss-mb: %.1f\n", static_cast<double>(last.nPeakRssKb) / 1024.0);
    std::printf("idle-cpu-percent: %.1f\n", last.fIdleCpuPercent);
    return 0;
}
