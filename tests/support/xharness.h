// Real-X test harness: a private Xvfb, programs started in it, their windows
// found, captured and given real input.
//
//     std::unique_ptr<xh::XServer> pServer;
//     REQUIRE_XSERVER(pServer, false);                   // true: run twm too
//     xh::Process game;
//     game.Start({"/path/to/game"}, {{"DISPLAY", pServer->Name()}}, "/cwd", "/tmp/game.log");
//     Window xw = xh::FindWindow(*pServer, "Title", 60s);  // 0 when it never came
//     xh::Image frame;
//     xh::Capture(*pServer, xw, &frame);                   // the client area, ARGB
//     xh::Click(*pServer, xw, 100, 120, 1);                // XTest, window-relative
//     xh::Key(*pServer, xw, "Escape");
//     int nExit = 0;
//     game.WaitExit(30s, &nExit);
//
// Nothing here sleeps a fixed time: every wait polls a condition until a timeout.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image.h"
#include "scratch_dir.h"

namespace xh {

using namespace std::chrono_literals;
using Env = std::vector<std::pair<std::string, std::string>>;

// Polls pred every few milliseconds until it holds or the timeout passes.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

// A program started by the test, with its own environment additions, working
// directory and log, in a process group of its own. Stop (and the destructor)
// end that group: SIGTERM, then SIGKILL.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // aArgs[0] is looked up in PATH; sLog empty keeps the test's own output.
    bool Start(const std::vector<std::string>& aArgs, const Env& env, const std::string& sCwd,
               const std::string& sLog);
    bool Running();
    // True when the process ended within the timeout; its exit code (or
    // 128 + signal) goes to *pnExitCode.
    bool WaitExit(std::chrono::milliseconds timeout, int* pnExitCode);
    void Stop(std::chrono::milliseconds grace = 5s);
    int Pid() const { return m_nPid; }

private:
    int m_nPid = -1;
    int m_nStatus = 0;
    bool m_bReaped = false;
};

// Runs a program to its end; its exit code, or -1 when it did not end in time
// (it is then killed).
int Run(const std::vector<std::string>& aArgs, const Env& env, std::chrono::milliseconds timeout,
        const std::string& sLog = "");

// The locale a program whose pixels a test reads runs in, whatever the
// developer's: LC_ALL outranks LANG and every LC_*, and an empty LANGUAGE
// names no language. Entries that come after it in an Env win.
const Env& FixedLocale();

// A locale other than C built into a folder of the test's own (only C and
// C.UTF-8 come with the system): its Env (LOCPATH and LC_ALL), or empty with
// *psWhy when localedef cannot build it. sName is as LANG names it
// ("ko_KR.UTF-8").
Env BuiltLocale(const std::string& sName, const std::string& sDir, std::string* psWhy);

// Starts a private Xvfb (with twm if bWindowManager) into pServer, or ends
// the test saying why, skipped or, under CI=true, failed (skip.h's SKIP_OR_FAIL).
#define REQUIRE_XSERVER(pServer, bWindowManager)                           \
    do {                                                                   \
        std::string sWhyNoServer;                                          \
        (pServer) = xh::XServer::Start((bWindowManager), &sWhyNoServer);   \
        if (!(pServer))                                                    \
            SKIP_OR_FAIL(sWhyNoServer);                                    \
    } while (0)

// A private Xvfb (1024 x 768 x 24 unless asked) on a free display, optionally with twm.
class XServer {
public:
    static std::unique_ptr<XServer> Start(bool bWindowManager, std::string* psWhy, int nWidth = 1024,
                                          int nHeight = 768);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Name() const { return m_sName; }  // ":N", for DISPLAY
    Display* Connection() const { return m_pDisplay; }

private:
    XServer() = default;
    std::string m_sName;
    std::unique_ptr<ScratchDir> m_pWmDir;  // twm's configuration
    Display* m_pDisplay = nullptr;
    Process m_server;
    Process m_wm;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;  // x, y: absolute, on the root window
};

using Image = ::Image;  // a capture: opaque, 0xFFRRGGBB

// The first viewable window whose WM_NAME or _NET_WM_NAME is sTitle, at any
// depth (a window manager reparents clients); 0 when none came in time.
Window FindWindow(const XServer& server, const std::string& sTitle, std::chrono::milliseconds timeout);
bool Geometry(const XServer& server, Window xw, Rect* pRect);
bool Capture(const XServer& server, Window xw, Image* pImage);
bool SavePpm(const Image& image, const std::string& sPath);  // for looking at a failure

// Real device input through XTest, as a mouse and a keyboard make it: the
// server delivers it to the window under the pointer or with the focus, as
// it would a user's. Each call returns once the server has taken its events
// in. x and y are relative to the window.
bool MovePointer(const XServer& server, Window xw, int x, int y);
bool Click(const XServer& server, Window xw, int x, int y, int nButton);
// One click at each point, as fast as XTest sends them: nothing waits
// between them, and the call returns once the server has taken them all in.
bool Clicks(const XServer& server, Window xw, const std::vector<std::pair<int, int>>& aPoints, int nButton);
// Brings the pointer over the window first, unless it is there already:
// with focus following the pointer (twm) that is what gives it the keys.
bool Key(const XServer& server, Window xw, const std::string& sKeysym);
// The WM_DELETE_WINDOW message a window manager sends for its close box.
bool SendClose(const XServer& server, Window xw);

}  // namespace xh
