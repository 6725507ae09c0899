// A device for a real window (SDL's dummy video driver, which has no GPU):
// Present stretches the frame into the window's surface, skips frames the
// window already shows, and fails once the window is gone.
#include "d3d_fixture.h"

#include <SDL.h>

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
        D3DTest::SetUp();
        WNDCLASSEXA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = TestWndProc;
        wc.lpszClassName = "D3DTestWindow";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        m_hWnd = CreateWindowExA(0, "D3DTestWindow", "d3d", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, NULL, NULL, NULL,
                                 NULL);
        ASSERT_NE(m_hWnd, nullptr);
        ShowWindow(m_hWnd, SW_SHOW);
        m_pSprite->Release();
        m_pSprite = nullptr;
        m_pDevice->Release();
        m_pDevice = nullptr;
        D3DPRESENT_PARAMETERS pp = PresentParams();
        pp.hDeviceWindow = m_hWnd;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                       &pp, &m_pDevice),
                  D3D_OK);
        ASSERT_EQ(D3DXCreateSprite(m_pDevice, &m_pSprite), D3D_OK);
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
