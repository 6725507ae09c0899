// Real-Wayland test harness: a private headless sway, the windows it
// manages, captures of the screen and real input through it.
//
//     std::string sWhy;
//     auto pSway = xw::Compositor::Start(&sWhy);
//     if (!pSway) SKIP_OR_FAIL(sWhy);                    // skip.h: fails under CI=true
//     xh::Process game;
//     game.Start({"env", "-u", "DISPLAY", "/path/to/game"}, pSway->Environment(), "/cwd", "/tmp/game.log");
//     xw::View view;
//     pSway->FindView("Title", 60s, &view);               // false when it never came
//     xh::Image frame;
//     pSway->Capture(view.content, &frame);               // ARGB, what the output shows there
//     pSway->Click(view.content.x + 100, view.content.y + 120, 1);
//     pSway->Key("Escape");
//
// sway refuses to run as root: under root it runs as a uid of its own, in a
// runtime folder that uid owns; clients of any uid may connect to it. It is
// what the program runs on, not what is tested, so it is asked about windows
// over its IPC socket, and its pointer is a virtual one held open for the
// test's whole life: the headless seat has none of its own, and SDL sees a
// pointer only while the seat has one.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "xharness.h"

namespace xw {

using namespace std::chrono_literals;

constexpr int SCREEN_WIDTH = 1280;  // the headless output
constexpr int SCREEN_HEIGHT = 800;

// A window as sway's tree describes it.
struct View {
    long nId = 0;            // sway's con_id, for [con_id=N] commands
    int nPid = 0;
    std::string sName;       // the title
    std::string sAppId;      // a Wayland client's
    std::string sClass;      // an X client's (WM_CLASS), through Xwayland
    bool bFloating = false;
    xh::Rect content;        // the client's area, absolute on the output
};

class Compositor {
public:
    // With bXwayland, X clients too, on the display XDisplay() names.
    static std::unique_ptr<Compositor> Start(std::string* psWhy, bool bXwayland = false);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // For programs that are to connect: WAYLAND_DISPLAY, XDG_RUNTIME_DIR.
    const xh::Env& Environment() const { return m_env; }
    const std::string& XDisplay() const { return m_sXDisplay; }
    bool Running() { return m_sway.Running(); }

    // A sway command ("[con_id=3] kill"); true when sway ran all of it.
    bool Command(const std::string& sCommand);
    // Every window, tiled or floating, on every workspace.
    std::vector<View> Views();
    // The first window titled sTitle whose client area has a size.
    bool FindView(const std::string& sTitle, std::chrono::milliseconds timeout, View* pView);
    // Reads a window again; false when it has gone.
    bool Refresh(View* pView);

    // What the output shows in rect (absolute), through grim.
    bool Capture(const xh::Rect& rect, xh::Image* pImage);

    // The virtual pointer, in output pixels; each call returns once sway has
    // taken its events in. Buttons are numbered as X numbers them (1 left,
    // 3 right). Park moves it to the output's last pixel, where no window
    // of a test lies: sway paints the cursor into captures.
    bool MovePointer(int x, int y);
    bool Click(int x, int y, int nButton);
    bool Park() { return MovePointer(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1); }
    // A key pressed and released on the focused window, through wtype.
    bool Key(const std::string& sKey);

private:
    Compositor() = default;
    bool Ipc(unsigned nType, const std::string& sPayload, std::string* psReply);
    bool OpenPointer(std::string* psWhy);

    std::unique_ptr<ScratchDir> m_pDir;
    std::string m_sDir;      // m_pDir's
    std::string m_sRuntime;  // XDG_RUNTIME_DIR
    std::string m_sSocket;   // the Wayland socket, absolute
    std::string m_sIpc;      // sway's IPC socket
    std::string m_sXDisplay; // ":N" of its Xwayland
    xh::Env m_env;
    xh::Process m_sway;
    struct Pointer;
    std::unique_ptr<Pointer> m_pPointer;
};

}  // namespace xw
