// Present's wait between frames only waits: a window that is resized, moved
// or activated meanwhile hears of it from the message loop afterwards, never
// from inside Present, as on Windows. Built twice: under SDL's dummy driver
// (SDL's own wait) and, with PRESENT_WAIT_ON_X11, in a private Xvfb (the
// wait that polls the X connection).
#include "d3d_fixture.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <memory>
#include <string>

#include "w32_sdl.h"
#ifdef PRESENT_WAIT_ON_X11
#include <X11/Xlib.h>

#include "w32_internal.h"
#include "xharness.h"
#endif

namespace {

struct Call {
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
    bool bInPresent;
};

std::vector<Call> g_aCalls;
bool g_bInPresent = false;

LRESULT CALLBACK RecordingWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    g_aCalls.push_back({uMsg, wParam, lParam, g_bInPresent});
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// A paced device for a shown 320 x 240 window whose procedure records every
// call, and whether it came while Present ran.
class PresentWait : public D3DTest {
protected:
    void SetUp() override
    {
#ifdef PRESENT_WAIT_ON_X11
        REQUIRE_XSERVER(m_pServer, false);
        setenv("DISPLAY", m_pServer->Name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
#endif
        D3DTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ShowTestWindow("PresentWaitWindow", RecordingWndProc, &m_hWnd));
        ASSERT_NO_FATAL_FAILURE(CreateDeviceOver(WindowParams(m_hWnd, D3DPRESENT_INTERVAL_DEFAULT), NULL, &m_pPaced));
#ifdef PRESENT_WAIT_ON_X11
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(W32SdlWindow(m_hWnd), &info));
        m_xWindow = info.info.x11.window;
        ASSERT_TRUE(xh::WaitFor(
            [&] {
                Drain();
                return (SDL_GetWindowFlags(W32SdlWindow(m_hWnd)) & SDL_WINDOW_SHOWN) != 0;
            },
            std::chrono::milliseconds(20000)));
#endif
        // Shown once: the next pass's frame repeats it, and the screen still
        // shows it (no brush to paint over it), so that pass waits at rest.
        Drain();
        Pass(0);
        Drain();
        g_aCalls.clear();
    }

    void TearDown() override
    {
        if (m_pPaced)
            m_pPaced->Release();
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
        UnregisterClassA("PresentWaitWindow", NULL);
        D3DTest::TearDown();
#ifdef PRESENT_WAIT_ON_X11
        if (m_pServer) {
            W32Shutdown();
            m_pServer.reset();
        }
#endif
        g_aCalls.clear();
    }

    static void Drain()
    {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    // One pass of a game's loop, its frame first: the first pass repeats
    // the frame shown, the later ones alternate, so that no wait but the
    // first is at rest.
    void Pass(int nPass)
    {
        m_pPaced->Clear(0, nullptr, D3DCLEAR_TARGET, nPass % 2 == 0 ? 0xFF204060 : 0xFF604020, 1.0f, 0);
        g_bInPresent = true;
        EXPECT_EQ(m_pPaced->Present(nullptr, nullptr, NULL, nullptr), D3D_OK);
        g_bInPresent = false;
        Drain();
    }

    // Passes until pred holds after one, for at most 20 s; each is paced.
    template <class Pred>
    bool PassUntil(Pred pred)
    {
        const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int nPass = 0; std::chrono::steady_clock::now() < tGiveUp; nPass++) {
            Pass(nPass);
            if (pred())
                return true;
        }
        return false;
    }

    // The first recorded call of uMsg, or null.
    static const Call* Find(UINT uMsg)
    {
        for (const Call& call : g_aCalls)
            if (call.uMsg == uMsg)
                return &call;
        return nullptr;
    }

    static void ExpectNoneInPresent()
    {
        for (const Call& call : g_aCalls)
            EXPECT_FALSE(call.bInPresent) << "message 0x" << std::hex << call.uMsg << " sent from inside Present";
    }

    IDirect3DDevice9* m_pPaced = nullptr;
    HWND m_hWnd = NULL;
#ifdef PRESENT_WAIT_ON_X11
    std::unique_ptr<xh::XServer> m_pServer;
    Window m_xWindow = 0;
#endif
};

TEST_F(PresentWait, WindowChangesReachTheProcedureFromTheLoopOnly)
{
    g_aCalls.clear();
#ifdef PRESENT_WAIT_ON_X11
    // Another client moves, resizes and focuses the window, as a window
    // manager would.
    Display* pDisplay = m_pServer->Connection();
    XMoveResizeWindow(pDisplay, m_xWindow, 30, 20, 400, 300);
    XSetInputFocus(pDisplay, DefaultRootWindow(pDisplay), RevertToParent, CurrentTime);
    XSetInputFocus(pDisplay, m_xWindow, RevertToParent, CurrentTime);
    XSync(pDisplay, False);
#else
    // The dummy driver has no window manager: the events it would send.
    SDL_Window* pWindow = W32SdlWindow(m_hWnd);
    SDL_SetWindowSize(pWindow, 400, 300);
    for (const Uint8 nEvent : {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_EXPOSED}) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = SDL_GetWindowID(pWindow);
        ev.window.event = nEvent;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
#endif
    // The loop goes on while they arrive: the wait at rest sees them come
    // and ends, and the pass's messages deliver them.
    const bool bArrived = PassUntil([&] {
        const Call* pSize = Find(WM_SIZE);
        return pSize != nullptr && pSize->lParam == MAKELPARAM(400, 300) && Find(WM_MOVE) != nullptr &&
               Find(WM_ACTIVATE) != nullptr;
    });
    const Call* pSize = Find(WM_SIZE);
    EXPECT_TRUE(bArrived) << "the window's changes never reached its procedure: last size "
                          << (pSize ? LOWORD(pSize->lParam) : 0) << "x" << (pSize ? HIWORD(pSize->lParam) : 0)
                          << ", moved " << (Find(WM_MOVE) != nullptr) << ", activated "
                          << (Find(WM_ACTIVATE) != nullptr);
    ExpectNoneInPresent();
}

// Pointer motion alone, over a game at rest: the wait neither ends at once
// for it, again and again (a spin), nor sits on it until something else
// comes; the move is the loop's to deliver.
TEST_F(PresentWait, PointerMotionIsDeliveredByTheLoopWithoutASpin)
{
    g_aCalls.clear();
#ifdef PRESENT_WAIT_ON_X11
    xh::MovePointer(*m_pServer, m_xWindow, 50, 60);
#else
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = SDL_GetWindowID(W32SdlWindow(m_hWnd));
    ev.motion.x = 50;
    ev.motion.y = 60;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
#endif
    // Should the wait sit on the move, an exposure ends it after a while, so
    // that the test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable cvDone;
    bool bDone = false;
    const Uint32 dwWindowId = SDL_GetWindowID(W32SdlWindow(m_hWnd));
    std::thread threadWatch([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!cvDone.wait_for(lock, std::chrono::seconds(10), [&] { return bDone; })) {
            SDL_Event evExposed{};
            evExposed.type = SDL_WINDOWEVENT;
            evExposed.window.windowID = dwWindowId;
            evExposed.window.event = SDL_WINDOWEVENT_EXPOSED;
            SDL_PushEvent(&evExposed);
        }
    });
    timespec tsCpu0{}, tsCpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &tsCpu0);
    const auto tStart = std::chrono::steady_clock::now();
    const bool bArrived = PassUntil([&] {
        const Call* pMove = Find(WM_MOUSEMOVE);
        return pMove != nullptr && pMove->lParam == MAKELPARAM(50, 60);
    });
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &tsCpu1);
    const double dCpu = (tsCpu1.tv_sec - tsCpu0.tv_sec) + (tsCpu1.tv_nsec - tsCpu0.tv_nsec) / 1e9;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        bDone = true;
    }
    cvDone.notify_one();
    threadWatch.join();
    EXPECT_TRUE(bArrived) << "the move never reached the window procedure";
    EXPECT_LT(dWall, 5.0) << "seconds until the move was delivered";
    EXPECT_LT(dCpu, 0.5 * dWall + 0.05) << "CPU seconds while the move was waiting";
    ExpectNoneInPresent();
}

}  // namespace
