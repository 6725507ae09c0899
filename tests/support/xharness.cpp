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
#include <filesystem>
#include <fstream>
#include <thread>

namespace xh {

namespace {

// Windows come and go while a test walks the tree: a BadWindow must not end the test.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

bool Exists(const std::string& strPath)
{
    struct stat st;
    return ::stat(strPath.c_str(), &st) == 0;
}

std::string WindowName(Display* pDisplay, Window w)
{
    static const Atom atomNetName = XInternAtom(pDisplay, "_NET_WM_NAME", False);
    static const Atom atomUtf8 = XInternAtom(pDisplay, "UTF8_STRING", False);
    std::string strName;
    Atom atomType = None;
    int nFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(pDisplay, w, atomNetName, 0, 1024, False, atomUtf8, &atomType, &nFormat, &nItems,
                           &nAfter, &pData) == Success &&
        pData != nullptr) {
        if (atomType == atomUtf8 && nFormat == 8)
            strName.assign(reinterpret_cast<const char*>(pData), nItems);
        XFree(pData);
    }
    if (strName.empty()) {
        char* szName = nullptr;
        if (XFetchName(pDisplay, w, &szName) && szName != nullptr) {
            strName = szName;
            XFree(szName);
        }
    }
    return strName;
}

Window FindIn(Display* pDisplay, Window w, const std::string& strTitle)
{
    XWindowAttributes attr;
    if (XGetWindowAttributes(pDisplay, w, &attr) && attr.map_state == IsViewable &&
        WindowName(pDisplay, w) == strTitle)
        return w;
    Window root = 0, parent = 0;
    Window* pChildren = nullptr;
    unsigned int nChildren = 0;
    if (!XQueryTree(pDisplay, w, &root, &parent, &pChildren, &nChildren))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < nChildren && found == 0; i++)
        found = FindIn(pDisplay, pChildren[i], strTitle);
    if (pChildren != nullptr)
        XFree(pChildren);
    return found;
}

int ChannelShift(unsigned long mask)
{
    int nShift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        nShift++;
    }
    return nShift;
}

}  // namespace

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

// ---- processes ------------------------------------------------------------

Process::~Process()
{
    Stop();
}

bool Process::Start(const std::vector<std::string>& argv, const Env& env, const std::string& strCwd,
                    const std::string& strLog)
{
    if (argv.empty() || Running())
        return false;  // one process at a time; a finished one may be replaced
    std::vector<char*> args;
    for (const auto& str : argv)
        args.push_back(const_cast<char*>(str.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // A group of its own, so that Stop reaches what it starts (a wrapper's child).
        ::setpgid(0, 0);
        // Only async-signal-safe work between fork and exec, except setenv,
        // which is safe here: the test process is single-threaded.
        for (const auto& [strName, strValue] : env)
            ::setenv(strName.c_str(), strValue.c_str(), 1);
        if (!strCwd.empty() && ::chdir(strCwd.c_str()) != 0)
            ::_exit(126);
        if (!strLog.empty()) {
            const int fd = ::open(strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
                ::close(fd);
            }
        }
        const int fdNull = ::open("/dev/null", O_RDONLY);
        if (fdNull >= 0)
            ::dup2(fdNull, 0);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here: Stop may come before the child has run
    m_pid = pid;
    m_bReaped = false;
    return true;
}

bool Process::Running()
{
    if (m_pid <= 0 || m_bReaped)
        return false;
    int nStatus = 0;
    const pid_t r = ::waitpid(m_pid, &nStatus, WNOHANG);
    if (r == m_pid || (r < 0 && errno == ECHILD)) {
        m_nStatus = nStatus;
        m_bReaped = true;
        return false;
    }
    return true;
}

bool Process::WaitExit(std::chrono::milliseconds timeout, int* pnExitCode)
{
    if (m_pid <= 0)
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
    ::kill(-m_pid, SIGTERM);
    if (!WaitExit(grace, nullptr)) {
        ::kill(-m_pid, SIGKILL);
        WaitExit(10s, nullptr);
    }
}

int Run(const std::vector<std::string>& argv, const Env& env, std::chrono::milliseconds timeout,
        const std::string& strLog)
{
    Process process;
    if (!process.Start(argv, env, "", strLog))
        return -1;
    int nExit = -1;
    if (!process.WaitExit(timeout, &nExit)) {
        process.Stop(0ms);
        return -1;
    }
    return nExit;
}

// ---- the X server -----------------------------------------------------------

std::unique_ptr<XServer> XServer::Start(bool bWindowManager, std::string* pstrWhy)
{
    XSetErrorHandler(IgnoreXError);
    std::unique_ptr<XServer> pServer(new XServer);
    for (int n = 40; n < 240; n++) {
        const std::string strLock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string strSocket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (Exists(strLock) || Exists(strSocket))
            continue;
        const std::string strName = ":" + std::to_string(n);
        if (!pServer->m_server.Start({"Xvfb", strName, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, "",
                                     "/dev/null")) {
            *pstrWhy = "Xvfb could not be started";
            return nullptr;
        }
        // A lost race for the number ends Xvfb at once: try the next one.
        WaitFor([&] { return Exists(strSocket) || !pServer->m_server.Running(); }, 20s);
        if (!pServer->m_server.Running()) {
            if (pServer->m_server.WaitExit(0ms, nullptr) && Exists(strLock))
                continue;
            *pstrWhy = "Xvfb ended at start-up (is the xvfb package installed?)";
            return nullptr;
        }
        WaitFor([&] { return (pServer->m_pDisplay = XOpenDisplay(strName.c_str())) != nullptr; }, 20s);
        if (pServer->m_pDisplay == nullptr) {
            *pstrWhy = "Xvfb on " + strName + " accepts no connection";
            return nullptr;
        }
        pServer->m_strName = strName;
        break;
    }
    if (pServer->m_pDisplay == nullptr) {
        *pstrWhy = "no free X display number";
        return nullptr;
    }

    if (bWindowManager) {
        // A bare Xvfb has no default font path for twm: name the core "fixed" font.
        char szDir[] = "/tmp/xh-twm-XXXXXX";
        if (::mkdtemp(szDir) == nullptr) {
            *pstrWhy = "no temporary directory for twm";
            return nullptr;
        }
        pServer->m_strDir = szDir;
        const std::string strRc = pServer->m_strDir + "/twmrc";
        std::ofstream(strRc) << "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                                "IconFont \"fixed\"\nIconManagerFont \"fixed\"\nRandomPlacement\nNoGrabServer\n";
        if (!pServer->m_wm.Start({"twm", "-f", strRc}, {{"DISPLAY", pServer->m_strName}}, "", "/dev/null")) {
            *pstrWhy = "twm could not be started";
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
            *pstrWhy = "twm did not start (are twm and xfonts-base installed?)";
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
    if (!m_strDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
    }
}

// ---- windows ----------------------------------------------------------------

Window FindWindow(const XServer& server, const std::string& strTitle, std::chrono::milliseconds timeout)
{
    Display* pDisplay = server.Connection();
    Window found = 0;
    WaitFor(
        [&] {
            found = FindIn(pDisplay, DefaultRootWindow(pDisplay), strTitle);
            return found != 0;
        },
        timeout);
    return found;
}

bool Geometry(const XServer& server, Window w, Rect* pRect)
{
    Display* pDisplay = server.Connection();
    XWindowAttributes attr;
    Window child = 0;
    if (!XGetWindowAttributes(pDisplay, w, &attr))
        return false;
    if (!XTranslateCoordinates(pDisplay, w, DefaultRootWindow(pDisplay), 0, 0, &pRect->x, &pRect->y, &child))
        return false;
    pRect->width = attr.width;
    pRect->height = attr.height;
    return true;
}

bool Capture(const XServer& server, Window w, Image* pImage)
{
    Display* pDisplay = server.Connection();
    XWindowAttributes attr;
    if (!XGetWindowAttributes(pDisplay, w, &attr) || attr.map_state != IsViewable)
        return false;
    XImage* pX = XGetImage(pDisplay, w, 0, 0, static_cast<unsigned>(attr.width), static_cast<unsigned>(attr.height),
                           AllPlanes, ZPixmap);
    if (pX == nullptr)
        return false;
    const int nR = ChannelShift(pX->red_mask), nG = ChannelShift(pX->green_mask), nB = ChannelShift(pX->blue_mask);
    const unsigned long maxR = pX->red_mask >> nR, maxG = pX->green_mask >> nG, maxB = pX->blue_mask >> nB;
    pImage->width = pX->width;
    pImage->height = pX->height;
    pImage->argb.assign(static_cast<std::size_t>(pX->width) * pX->height, 0);
    for (int y = 0; y < pX->height; y++) {
        for (int x = 0; x < pX->width; x++) {
            const unsigned long p = XGetPixel(pX, x, y);
            const std::uint32_t r = static_cast<std::uint32_t>(((p & pX->red_mask) >> nR) * 255 / maxR);
            const std::uint32_t g = static_cast<std::uint32_t>(((p & pX->green_mask) >> nG) * 255 / maxG);
            const std::uint32_t b = static_cast<std::uint32_t>(((p & pX->blue_mask) >> nB) * 255 / maxB);
            pImage->argb[static_cast<std::size_t>(y) * pX->width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    XDestroyImage(pX);
    return true;
}

bool SavePpm(const Image& image, const std::string& strPath)
{
    std::ofstream out(strPath, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (const std::uint32_t p : image.argb) {
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(rgb, 3);
    }
    return static_cast<bool>(out);
}

namespace {

// The pointer's position relative to w, when it is on w's screen.
bool PointerIn(Display* pDisplay, Window w, int* pnX, int* pnY)
{
    Window root = 0, child = 0;
    int nRootX = 0, nRootY = 0;
    unsigned int nMask = 0;
    return XQueryPointer(pDisplay, w, &root, &child, &nRootX, &nRootY, pnX, pnY, &nMask) != 0;
}

}  // namespace

bool MovePointer(const XServer& server, Window w, int x, int y)
{
    Display* pDisplay = server.Connection();
    int nRootX = 0, nRootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(pDisplay, w, DefaultRootWindow(pDisplay), x, y, &nRootX, &nRootY, &child))
        return false;
    XTestFakeMotionEvent(pDisplay, DefaultScreen(pDisplay), nRootX, nRootY, CurrentTime);
    XSync(pDisplay, False);
    int nX = 0, nY = 0;
    return PointerIn(pDisplay, w, &nX, &nY) && nX == x && nY == y;
}

bool Click(const XServer& server, Window w, int x, int y, int nButton)
{
    Display* pDisplay = server.Connection();
    if (!MovePointer(server, w, x, y))
        return false;
    XTestFakeButtonEvent(pDisplay, static_cast<unsigned>(nButton), True, CurrentTime);
    XTestFakeButtonEvent(pDisplay, static_cast<unsigned>(nButton), False, CurrentTime);
    XSync(pDisplay, False);
    return true;
}

bool Clicks(const XServer& server, Window w, const std::vector<std::pair<int, int>>& aPoints, int nButton)
{
    Display* pDisplay = server.Connection();
    int nRootX = 0, nRootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(pDisplay, w, DefaultRootWindow(pDisplay), 0, 0, &nRootX, &nRootY, &child))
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

bool Key(const XServer& server, Window w, const std::string& strKeysym)
{
    Display* pDisplay = server.Connection();
    const KeySym keysym = XStringToKeysym(strKeysym.c_str());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(pDisplay, keysym);
    if (keycode == 0)
        return false;
    XWindowAttributes attr;
    int nX = -1, nY = -1;
    if (!XGetWindowAttributes(pDisplay, w, &attr))
        return false;
    if (!PointerIn(pDisplay, w, &nX, &nY) || nX < 0 || nY < 0 || nX >= attr.width || nY >= attr.height) {
        if (!MovePointer(server, w, attr.width / 2, attr.height / 2))
            return false;
    }
    XTestFakeKeyEvent(pDisplay, keycode, True, CurrentTime);
    XTestFakeKeyEvent(pDisplay, keycode, False, CurrentTime);
    XSync(pDisplay, False);
    return true;
}

bool SendClose(const XServer& server, Window w)
{
    Display* pDisplay = server.Connection();
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status ok = XSendEvent(pDisplay, w, False, NoEventMask, &event);
    XSync(pDisplay, False);
    return ok != 0;
}

}  // namespace xh
