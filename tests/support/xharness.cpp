// Real-X test harness: Xvfb, processes, window lookup, capture and input.
#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace xh {

namespace {

// Windows come and go while a test walks the tree: a BadWindow must not end the test.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The process id an X server writes into its display's lock file, or 0.
int LockOwner(const std::string& sLock)
{
    std::ifstream in(sLock);
    int nPid = 0;
    return in >> nPid ? nPid : 0;
}

bool Exists(const std::string& sPath)
{
    struct stat st;
    return ::stat(sPath.c_str(), &st) == 0;
}

std::string WindowName(Display* pDisplay, Window xw)
{
    static const Atom atomNetName = XInternAtom(pDisplay, "_NET_WM_NAME", False);
    static const Atom atomUtf8 = XInternAtom(pDisplay, "UTF8_STRING", False);
    std::string sName;
    Atom atomType = None;
    int nFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(pDisplay, xw, atomNetName, 0, 1024, False, atomUtf8, &atomType, &nFormat, &nItems,
                           &nAfter, &pData) == Success &&
        pData != nullptr) {
        if (atomType == atomUtf8 && nFormat == 8)
            sName.assign(reinterpret_cast<const char*>(pData), nItems);
        XFree(pData);
    }
    if (sName.empty()) {
        char* szName = nullptr;
        if (XFetchName(pDisplay, xw, &szName) && szName != nullptr) {
            sName = szName;
            XFree(szName);
        }
    }
    return sName;
}

Window FindIn(Display* pDisplay, Window xw, const std::string& sTitle)
{
    XWindowAttributes attr;
    if (XGetWindowAttributes(pDisplay, xw, &attr) && attr.map_state == IsViewable &&
        WindowName(pDisplay, xw) == sTitle)
        return xw;
    Window xwRoot = 0, xwParent = 0;
    Window* pChildren = nullptr;
    unsigned int nChildren = 0;
    if (!XQueryTree(pDisplay, xw, &xwRoot, &xwParent, &pChildren, &nChildren))
        return 0;
    Window xwFound = 0;
    for (unsigned int i = 0; i < nChildren && xwFound == 0; i++)
        xwFound = FindIn(pDisplay, pChildren[i], sTitle);
    if (pChildren != nullptr)
        XFree(pChildren);
    return xwFound;
}

int ChannelShift(unsigned long ulMask)
{
    int nShift = 0;
    while (ulMask != 0 && (ulMask & 1) == 0) {
        ulMask >>= 1;
        nShift++;
    }
    return nShift;
}

}  // namespace

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto tDeadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= tDeadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

// ---- processes ------------------------------------------------------------

Process::~Process()
{
    Stop();
}

bool Process::Start(const std::vector<std::string>& aArgs, const Env& env, const std::string& sCwd,
                    const std::string& sLog)
{
    if (aArgs.empty() || Running())
        return false;  // one process at a time; a finished one may be replaced
    std::vector<char*> apszArgs;
    for (const auto& s : aArgs)
        apszArgs.push_back(const_cast<char*>(s.c_str()));
    apszArgs.push_back(nullptr);

    const pid_t nPid = ::fork();
    if (nPid < 0)
        return false;
    if (nPid == 0) {
        // A group of its own, so that Stop reaches what it starts (a wrapper's child).
        ::setpgid(0, 0);
        // Only async-signal-safe work between fork and exec, except setenv,
        // which is safe here: the test process is single-threaded.
        for (const auto& [sName, sValue] : env)
            ::setenv(sName.c_str(), sValue.c_str(), 1);
        if (!sCwd.empty() && ::chdir(sCwd.c_str()) != 0)
            ::_exit(126);
        if (!sLog.empty()) {
            const int nFd = ::open(sLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (nFd >= 0) {
                ::dup2(nFd, 1);
                ::dup2(nFd, 2);
                ::close(nFd);
            }
        }
        const int nFdNull = ::open("/dev/null", O_RDONLY);
        if (nFdNull >= 0)
            ::dup2(nFdNull, 0);
        ::execvp(apszArgs[0], apszArgs.data());
        ::_exit(127);
    }
    ::setpgid(nPid, nPid);  // also here: Stop may come before the child has run
    m_nPid = nPid;
    m_bReaped = false;
    return true;
}

bool Process::Running()
{
    if (m_nPid <= 0 || m_bReaped)
        return false;
    int nStatus = 0;
    const pid_t r = ::waitpid(m_nPid, &nStatus, WNOHANG);
    if (r == m_nPid || (r < 0 && errno == ECHILD)) {
        m_nStatus = nStatus;
        m_bReaped = true;
        return false;
    }
    return true;
}

bool Process::WaitExit(std::chrono::milliseconds timeout, int* pnExitCode)
{
    if (m_nPid <= 0)
        return false;
    if (!WaitFor([this] { return !Running(); }, timeout))
        return false;
    if (pnExitCode != nullptr)
        *pnExitCode = WIFEXITED(m_nStatus) ? WEXITSTATUS(m_nStatus) : 128 + WTERMSIG(m_nStatus);
    return true;
}

void Process::Stop(std::chrono::milliseconds grace)
{
    if (!Running())
        return;
    // SDL turns SIGTERM into a quit event that a stuck program may never read.
    ::kill(-m_nPid, SIGTERM);
    if (!WaitExit(grace, nullptr)) {
        ::kill(-m_nPid, SIGKILL);
        WaitExit(10s, nullptr);
    }
}

int Run(const std::vector<std::string>& aArgs, const Env& env, std::chrono::milliseconds timeout,
        const std::string& sLog)
{
    Process process;
    if (!process.Start(aArgs, env, "", sLog))
        return -1;
    int nExit = -1;
    if (!process.WaitExit(timeout, &nExit)) {
        process.Stop(0ms);
        return -1;
    }
    return nExit;
}

// ---- locales ---------------------------------------------------------------

const Env& FixedLocale()
{
    static const Env s_env = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}};
    return s_env;
}

Env BuiltLocale(const std::string& sName, const std::string& sDir, std::string* psWhy)
{
    // "ko_KR.UTF-8": the source ko_KR in the character map UTF-8.
    const std::size_t nDot = sName.find('.');
    if (nDot == std::string::npos) {
        *psWhy = "no character map in " + sName;
        return {};
    }
    std::filesystem::create_directories(sDir);
    const std::filesystem::path pathLocale = std::filesystem::path(sDir) / sName;
    const std::string sLog = (std::filesystem::path(sDir) / "localedef.log").string();
    // localedef answers 1 for warnings about a source it still compiled.
    const int nExit = Run({"localedef", "-i", sName.substr(0, nDot), "-f", sName.substr(nDot + 1), pathLocale.string()},
                          {}, 120s, sLog);
    if ((nExit != 0 && nExit != 1) || !Exists((pathLocale / "LC_CTYPE").string())) {
        *psWhy = "localedef could not build " + sName + ", exit code " + std::to_string(nExit) + "; see " + sLog;
        return {};
    }
    return {{"LOCPATH", sDir}, {"LC_ALL", sName}, {"LANG", sName}, {"LANGUAGE", ""}};
}

// ---- the X server -----------------------------------------------------------

std::unique_ptr<XServer> XServer::Start(bool bWindowManager, std::string* psWhy, int nWidth, int nHeight)
{
    const std::string sScreen = std::to_string(nWidth) + "x" + std::to_string(nHeight) + "x24";
    XSetErrorHandler(IgnoreXError);
    std::unique_ptr<XServer> pServer(new XServer);
    for (int n = 40; n < 240; n++) {
        const std::string sLock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string sSocket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (Exists(sLock) || Exists(sSocket))
            continue;
        const std::string sName = ":" + std::to_string(n);
        if (!pServer->m_server.Start({"Xvfb", sName, "-screen", "0", sScreen, "-nolisten", "tcp"}, {}, "",
                                     "/dev/null")) {
            *psWhy = "Xvfb could not be started";
            return nullptr;
        }
        // Another harness may have started a server on the same number a moment
        // earlier: its socket then appears before ours has found the lock taken
        // and ended. The lock names the server that owns the number, so only a
        // socket under our own server's lock is ours; otherwise try the next one.
        auto ours = [&] { return LockOwner(sLock) == pServer->m_server.Pid() && Exists(sSocket); };
        WaitFor([&] { return ours() || !pServer->m_server.Running(); }, 20s);
        if (!ours()) {
            const bool bLostRace = LockOwner(sLock) != 0;
            pServer->m_server.Stop(0ms);
            if (bLostRace)
                continue;
            *psWhy = "Xvfb ended at start-up (is the xvfb package installed?)";
            return nullptr;
        }
        WaitFor([&] { return (pServer->m_pDisplay = XOpenDisplay(sName.c_str())) != nullptr; }, 20s);
        if (pServer->m_pDisplay == nullptr) {
            *psWhy = "Xvfb on " + sName + " accepts no connection";
            return nullptr;
        }
        pServer->m_sName = sName;
        break;
    }
    if (pServer->m_pDisplay == nullptr) {
        *psWhy = "no free X display number";
        return nullptr;
    }

    if (bWindowManager) {
        // A bare Xvfb has no default font path for twm: name the core "fixed" font.
        pServer->m_pWmDir = std::make_unique<ScratchDir>("twm");
        if (!pServer->m_pWmDir->Ok()) {
            *psWhy = "no temporary directory for twm";
            return nullptr;
        }
        const std::string sRc = pServer->m_pWmDir->Path("twmrc");
        std::ofstream(sRc) << "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                                "IconFont \"fixed\"\nIconManagerFont \"fixed\"\nRandomPlacement\nNoGrabServer\n";
        if (!pServer->m_wm.Start({"twm", "-f", sRc}, {{"DISPLAY", pServer->m_sName}}, "", "/dev/null")) {
            *psWhy = "twm could not be started";
            return nullptr;
        }
        // twm is ready once it has selected SubstructureRedirect on the root.
        Display* pDisplay = pServer->m_pDisplay;
        const bool bReady = WaitFor(
            [&] {
                XWindowAttributes attr;
                XGetWindowAttributes(pDisplay, DefaultRootWindow(pDisplay), &attr);
                return (attr.all_event_masks & SubstructureRedirectMask) != 0 || !pServer->m_wm.Running();
            },
            20s);
        if (!bReady || !pServer->m_wm.Running()) {
            *psWhy = "twm did not start (are twm and xfonts-base installed?)";
            return nullptr;
        }
    }
    return pServer;
}

XServer::~XServer()
{
    m_wm.Stop();
    if (m_pDisplay != nullptr)
        XCloseDisplay(m_pDisplay);
    m_server.Stop();
}

// ---- windows ----------------------------------------------------------------

Window FindWindow(const XServer& server, const std::string& sTitle, std::chrono::milliseconds timeout)
{
    Display* pDisplay = server.Connection();
    Window xwFound = 0;
    WaitFor(
        [&] {
            xwFound = FindIn(pDisplay, DefaultRootWindow(pDisplay), sTitle);
            return xwFound != 0;
        },
        timeout);
    return xwFound;
}

bool Geometry(const XServer& server, Window xw, Rect* pRect)
{
    Display* pDisplay = server.Connection();
    XWindowAttributes attr;
    Window xwChild = 0;
    if (!XGetWindowAttributes(pDisplay, xw, &attr))
        return false;
    if (!XTranslateCoordinates(pDisplay, xw, DefaultRootWindow(pDisplay), 0, 0, &pRect->x, &pRect->y, &xwChild))
        return false;
    pRect->width = attr.width;
    pRect->height = attr.height;
    return true;
}

bool Capture(const XServer& server, Window xw, Image* pImage)
{
    Display* pDisplay = server.Connection();
    XWindowAttributes attr;
    if (!XGetWindowAttributes(pDisplay, xw, &attr) || attr.map_state != IsViewable)
        return false;
    XImage* pX = XGetImage(pDisplay, xw, 0, 0, static_cast<unsigned>(attr.width), static_cast<unsigned>(attr.height),
                           AllPlanes, ZPixmap);
    if (pX == nullptr)
        return false;
    const int nR = ChannelShift(pX->red_mask), nG = ChannelShift(pX->green_mask), nB = ChannelShift(pX->blue_mask);
    const unsigned long ulMaxR = pX->red_mask >> nR, ulMaxG = pX->green_mask >> nG, ulMaxB = pX->blue_mask >> nB;
    pImage->width = pX->width;
    pImage->height = pX->height;
    pImage->argb.assign(static_cast<std::size_t>(pX->width) * pX->height, 0);
    for (int y = 0; y < pX->height; y++) {
        for (int x = 0; x < pX->width; x++) {
            const unsigned long ulPixel = XGetPixel(pX, x, y);
            const std::uint32_t r = static_cast<std::uint32_t>(((ulPixel & pX->red_mask) >> nR) * 255 / ulMaxR);
            const std::uint32_t g = static_cast<std::uint32_t>(((ulPixel & pX->green_mask) >> nG) * 255 / ulMaxG);
            const std::uint32_t b = static_cast<std::uint32_t>(((ulPixel & pX->blue_mask) >> nB) * 255 / ulMaxB);
            pImage->argb[static_cast<std::size_t>(y) * pX->width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    XDestroyImage(pX);
    return true;
}

bool SavePpm(const Image& image, const std::string& sPath)
{
    std::ofstream out(sPath, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (const std::uint32_t dwPixel : image.argb) {
        const char achRgb[3] = {static_cast<char>(dwPixel >> 16), static_cast<char>(dwPixel >> 8),
                                static_cast<char>(dwPixel)};
        out.write(achRgb, 3);
    }
    return static_cast<bool>(out);
}

namespace {

// The pointer's position relative to xw, when it is on xw's screen.
bool PointerIn(Display* pDisplay, Window xw, int* pnX, int* pnY)
{
    Window xwRoot = 0, xwChild = 0;
    int nRootX = 0, nRootY = 0;
    unsigned int nMask = 0;
    return XQueryPointer(pDisplay, xw, &xwRoot, &xwChild, &nRootX, &nRootY, pnX, pnY, &nMask) != 0;
}

}  // namespace

bool MovePointer(const XServer& server, Window xw, int x, int y)
{
    Display* pDisplay = server.Connection();
    int nRootX = 0, nRootY = 0;
    Window xwChild = 0;
    if (!XTranslateCoordinates(pDisplay, xw, DefaultRootWindow(pDisplay), x, y, &nRootX, &nRootY, &xwChild))
        return false;
    XTestFakeMotionEvent(pDisplay, DefaultScreen(pDisplay), nRootX, nRootY, CurrentTime);
    XSync(pDisplay, False);
    int nX = 0, nY = 0;
    return PointerIn(pDisplay, xw, &nX, &nY) && nX == x && nY == y;
}

bool Click(const XServer& server, Window xw, int x, int y, int nButton)
{
    Display* pDisplay = server.Connection();
    if (!MovePointer(server, xw, x, y))
        return false;
    XTestFakeButtonEvent(pDisplay, static_cast<unsigned>(nButton), True, CurrentTime);
    XTestFakeButtonEvent(pDisplay, static_cast<unsigned>(nButton), False, CurrentTime);
    XSync(pDisplay, False);
    return true;
}

bool Clicks(const XServer& server, Window xw, const std::vector<std::pair<int, int>>& aPoints, int nButton)
{
    Display* pDisplay = server.Connection();
    int nRootX = 0, nRootY = 0;
    Window xwChild = 0;
    if (!XTranslateCoordinates(pDisplay, xw, DefaultRootWindow(pDisplay), 0, 0, &nRootX, &nRootY, &xwChild))
        return false;
    for (const auto& [x, y] : aPoints) {
        XTestFakeMotionEvent(pDisplay, DefaultScreen(pDisplay), nRootX + x, nRootY + y, CurrentTime);
        XTestFakeButtonEvent(pDisplay, static_cast<unsigned>(nButton), True, CurrentTime);
        XTestFakeButtonEvent(pDisplay, static_cast<unsigned>(nButton), False, CurrentTime);
        XFlush(pDisplay);
    }
    XSync(pDisplay, False);
    return true;
}

bool Key(const XServer& server, Window xw, const std::string& sKeysym)
{
    Display* pDisplay = server.Connection();
    const KeySym keysym = XStringToKeysym(sKeysym.c_str());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(pDisplay, keysym);
    if (keycode == 0)
        return false;
    XWindowAttributes attr;
    int nX = -1, nY = -1;
    if (!XGetWindowAttributes(pDisplay, xw, &attr))
        return false;
    if (!PointerIn(pDisplay, xw, &nX, &nY) || nX < 0 || nY < 0 || nX >= attr.width || nY >= attr.height) {
        if (!MovePointer(server, xw, attr.width / 2, attr.height / 2))
            return false;
    }
    XTestFakeKeyEvent(pDisplay, keycode, True, CurrentTime);
    XTestFakeKeyEvent(pDisplay, keycode, False, CurrentTime);
    XSync(pDisplay, False);
    return true;
}

bool SendClose(const XServer& server, Window xw)
{
    Display* pDisplay = server.Connection();
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = xw;
    event.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status ok = XSendEvent(pDisplay, xw, False, NoEventMask, &event);
    XSync(pDisplay, False);
    return ok != 0;
}

}  // namespace xh
