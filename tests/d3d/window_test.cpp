// A device for a real window (SDL's dummy video driver, which has no GPU):
// Present stretches the frame into the window's surface, skips frames the
// window already shows, and fails once the window is gone.
#include "d3d_fixture.h"

#include <SDL.h>
#include <time.h>

#include <chrono>

#include "d9_stretch.h"
#include "w32_sdl.h"

namespace {

LRESULT CALLBACK TestWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// The fixture's device and sprite, made for a shown 320 x 240 window and
// presenting without a pacing wait.
class WindowedDevice : public D3DTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShowTestWindow("D3DTestWindow", TestWndProc, &m_hWnd));
        ASSERT_NO_FATAL_FAILURE(MakeDevice(WindowParams(m_hWnd, D3DPRESENT_INTERVAL_IMMEDIATE), NULL));
    }
    void TearDown() override
    {
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
        D3DTest::TearDown();
        UnregisterClassA("D3DTestWindow", NULL);
    }

    HWND m_hWnd = NULL;
};

}  // namespace

TEST_F(WindowedDevice, PresentsUntilItsWindowIsDestroyed)
{
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, NULL, nullptr), D3D_OK);
    // The same frame again: nothing to show, still a successful Present.
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, NULL, nullptr), D3D_OK);
    EXPECT_EQ(D9PresentCount(m_pDevice), 2u);
    EXPECT_EQ(D9PresentedFrame(m_pDevice, nullptr, nullptr)[0], 0xFF00FF00u);

    DestroyWindow(m_hWnd);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, NULL, nullptr), D3DERR_INVALIDCALL);
}

namespace {

// The surface's pixel at (x, y) as 0xRRGGBB.
std::uint32_t SurfacePixel(HWND hWnd, int x, int y)
{
    SDL_Surface* pSurface = W32SdlSurface(hWnd);
    if (pSurface == nullptr)
        return 0xBAD;
    std::uint32_t dwPixel = 0;
    std::memcpy(&dwPixel, static_cast<const Uint8*>(pSurface->pixels) + y * pSurface->pitch + x * 4, 4);
    Uint8 r, g, b;
    SDL_GetRGB(dwPixel, pSurface->format, &r, &g, &b);
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

void Mark(HWND hWnd)
{
    SDL_Surface* pSurface = W32SdlSurface(hWnd);
    SDL_FillRect(pSurface, nullptr, SDL_MapRGB(pSurface->format, 0x12, 0x34, 0x56));
}

}  // namespace

TEST_F(WindowedDevice, ShowsEachNewFrameStretchedAndNoRepeat)
{
    ASSERT_EQ(W32SdlRenderer(m_hWnd), nullptr);

    // Left half red, right half blue, halved onto the 320 x 240 surface.
    auto halves = [&](D3DCOLOR dwRight) {
        const D3DRECT aRects[] = {{0, 0, W / 2, H}, {W / 2, 0, W, H}};
        m_pDevice->Clear(1, &aRects[0], D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        m_pDevice->Clear(1, &aRects[1], D3DCLEAR_TARGET, dwRight, 1.0f, 0);
        return m_pDevice->Present(nullptr, nullptr, NULL, nullptr);
    };
    ASSERT_EQ(halves(0xFF0000FF), D3D_OK);
    EXPECT_EQ(SurfacePixel(m_hWnd, 0, 0), 0xFF0000u);
    EXPECT_EQ(SurfacePixel(m_hWnd, 158, 239), 0xFF0000u);
    EXPECT_EQ(SurfacePixel(m_hWnd, 161, 120), 0x0000FFu);
    EXPECT_EQ(SurfacePixel(m_hWnd, 319, 239), 0x0000FFu);

    // The same pixels again, made anew: the window is left alone.
    Mark(m_hWnd);
    ASSERT_EQ(halves(0xFF0000FF), D3D_OK);
    EXPECT_EQ(SurfacePixel(m_hWnd, 0, 0), 0x123456u);
    // A repeated sprite batch is known to repeat without a comparison; a
    // changed one is shown.
    IDirect3DTexture9* pTex = MakeSolid(4, 4, 0xFF00FF00);
    ASSERT_NE(pTex, nullptr);
    for (int nFrame = 0; nFrame < 3; nFrame++) {
        SCOPED_TRACE(nFrame);
        if (nFrame > 0)
            Mark(m_hWnd);
        Frame(0xFF000000, [&] {
            const D3DXVECTOR3 vecPos(0, 0, 0);
            m_pSprite->Draw(pTex, nullptr, nullptr, &vecPos, 0xFFFFFFFF);
        });
        EXPECT_EQ(SurfacePixel(m_hWnd, 0, 0), nFrame == 0 ? 0x00FF00u : 0x123456u);
        EXPECT_EQ(SurfacePixel(m_hWnd, 100, 100), nFrame == 0 ? 0u : 0x123456u);
    }
    pTex->Release();

    // An exposure: what was on screen is gone, so the frame is shown again.
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(W32SdlWindow(m_hWnd));
    ev.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&ev);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    ASSERT_EQ(halves(0xFF0000FF), D3D_OK);
    EXPECT_EQ(SurfacePixel(m_hWnd, 0, 0), 0xFF0000u);
    ASSERT_EQ(halves(0xFF00FF00), D3D_OK);
    EXPECT_EQ(SurfacePixel(m_hWnd, 319, 239), 0x00FF00u);

}

namespace {

// The surface as 0xRRGGBB texels, row by row.
std::vector<std::uint32_t> SurfacePixels(HWND hWnd)
{
    std::vector<std::uint32_t> a;
    SDL_Surface* pSurface = W32SdlSurface(hWnd);
    for (int y = 0; pSurface != nullptr && y < pSurface->h; y++)
        for (int x = 0; x < pSurface->w; x++)
            a.push_back(SurfacePixel(hWnd, x, y));
    return a;
}

}  // namespace

// A frame that differs from the one shown in a few cells is shown only in the
// rows they reach: over many such frames, shrunk and enlarged, the window
// must hold exactly the whole frame stretched.
TEST_F(WindowedDevice, FramesShownInPartAreTheWholeFrameStretched)
{
    ASSERT_EQ(W32SdlRenderer(m_hWnd), nullptr);
    std::vector<std::uint32_t> aBack, aSheet;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            aBack.push_back(0xFF000000u | static_cast<std::uint32_t>(x % 256) << 16 |
                            static_cast<std::uint32_t>(y % 256) << 8 | static_cast<std::uint32_t>((x * y) % 256));
    for (int y = 0; y < 23; y++)
        for (int x = 0; x < 46; x++)
            aSheet.push_back(static_cast<std::uint32_t>(x < 23 ? 0x80 : 0xFF) << 24 | 0xFFFFFFu * (x < 23) |
                             static_cast<std::uint32_t>(y * 9) << 8);
    IDirect3DTexture9* pBack = MakeTexture(W, H, aBack, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* pSheet = MakeTexture(46, 23, aSheet);
    ASSERT_TRUE(pBack != nullptr && pSheet != nullptr);
    int anCell[20][10] = {};
    auto frame = [&] {
        return Frame(0xFF000000, [&] {
            m_pSprite->Draw(pBack, nullptr, nullptr, nullptr, 0xFFFFFFFF);
            for (int i = 0; i < 20; i++)
                for (int j = 0; j < 10; j++) {
                    const RECT src = {23 * anCell[i][j], 0, 23 * anCell[i][j] + 23, 23};
                    const D3DXVECTOR3 pos(static_cast<float>(80 + 24 * i), static_cast<float>(100 + 24 * j), 0.0f);
                    m_pSprite->Draw(pSheet, &src, nullptr, &pos, 0xFFFFFFFF);
                }
        });
    };
    // The client sizes: the window's own (halved), then enlarged by an odd factor.
    for (const auto& [nWidth, nHeight] : {std::pair{320, 240}, std::pair{1013, 771}}) {
        SCOPED_TRACE(nWidth);
        if (nWidth != 320) {
            MoveWindow(m_hWnd, 0, 0, nWidth, nHeight, TRUE);
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        for (int nFrame = 0; nFrame < 24; nFrame++) {
            SCOPED_TRACE(nFrame);
            // A click's 3 x 3 block, somewhere along the board, edges included.
            const int nCol = nFrame * 7 % 20, nRow = nFrame * 3 % 10;
            for (int i = std::max(0, nCol - 1); i <= std::min(19, nCol + 1); i++)
                for (int j = std::max(0, nRow - 1); j <= std::min(9, nRow + 1); j++)
                    anCell[i][j] ^= 1;
            const auto aFrame = frame();
            SDL_Surface* pSurface = W32SdlSurface(m_hWnd);
            ASSERT_NE(pSurface, nullptr);
            std::vector<std::uint32_t> aWant(static_cast<std::size_t>(pSurface->w) * pSurface->h);
            D9Stretch stretch;
            stretch.Run(aFrame.data(), W, H, W, aWant.data(), pSurface->w, pSurface->h, pSurface->w, 0, pSurface->h);
            const auto aGot = SurfacePixels(m_hWnd);
            ASSERT_EQ(aGot.size(), aWant.size());
            for (std::size_t k = 0; k < aGot.size(); k++)
                ASSERT_EQ(aGot[k], aWant[k] & 0xFFFFFFu) << "pixel " << k % pSurface->w << "," << k / pSurface->w;
        }
    }
    // And the rows no change reaches are indeed left alone: a cell in the
    // board's top row leaves the window's bottom as it was.
    Mark(m_hWnd);
    anCell[0][0] ^= 1;
    frame();
    SDL_Surface* pSurface = W32SdlSurface(m_hWnd);
    EXPECT_EQ(SurfacePixel(m_hWnd, 0, pSurface->h - 1), 0x123456u);
    EXPECT_NE(SurfacePixel(m_hWnd, 80 * pSurface->w / W + 5, 100 * pSurface->h / H + 5), 0x123456u);
    pSheet->Release();
    pBack->Release();
}

namespace {

// Presents on pDevice for a while, as a message loop at rest would, and
// counts the calls; *pfCpuShare: the thread's CPU time over the span's.
int PresentsWithin(IDirect3DDevice9* pDevice, std::chrono::milliseconds span, HRESULT hrWant, double* pfCpuShare)
{
    timespec tsCpu0{}, tsCpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &tsCpu0);
    const auto tStart = std::chrono::steady_clock::now();
    int nCalls = 0;
    while (std::chrono::steady_clock::now() - tStart < span) {
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
        EXPECT_EQ(pDevice->Present(nullptr, nullptr, NULL, nullptr), hrWant);
        nCalls++;
    }
    const double fWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &tsCpu1);
    *pfCpuShare = ((tsCpu1.tv_sec - tsCpu0.tv_sec) + (tsCpu1.tv_nsec - tsCpu0.tv_nsec) / 1e9) / fWall;
    return nCalls;
}

}  // namespace

// A paced Present that cannot show its frame still waits for the display's
// next tick: the program presents again at once, and would otherwise spin.
// The window first keeps its handle but can have no surface (a width whose
// rows no surface can hold), then is gone.
TEST_F(WindowedDevice, AFailingPacedPresentStillWaitsForTheNextTick)
{
    IDirect3DDevice9* pPaced = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreateDeviceOver(WindowParams(m_hWnd, D3DPRESENT_INTERVAL_DEFAULT), NULL, &pPaced));
    const int nRate = W32RefreshRate(m_hWnd);
    constexpr auto SPAN = std::chrono::milliseconds(300);
    const int nMost = nRate * 3 / 10 + 3;  // the ticks of the span, and the first frame's

    SDL_SetWindowSize(W32SdlWindow(m_hWnd), 1 << 29, 1);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    ASSERT_EQ(W32SdlSurface(m_hWnd), nullptr) << "the window still has a surface";
    double fCpu = 0;
    int nCalls = PresentsWithin(pPaced, SPAN, D3DERR_INVALIDCALL, &fCpu);
    EXPECT_LE(nCalls, nMost) << "presents without a surface";
    EXPECT_LT(fCpu, 0.5) << "CPU share while presenting without a surface";

    DestroyWindow(m_hWnd);
    nCalls = PresentsWithin(pPaced, SPAN, D3DERR_INVALIDCALL, &fCpu);
    EXPECT_LE(nCalls, nMost) << "presents after the window is gone";
    EXPECT_LT(fCpu, 0.5) << "CPU share while presenting after the window is gone";
    pPaced->Release();
}
