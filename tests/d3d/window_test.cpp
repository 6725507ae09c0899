// A device for a real window (SDL's dummy video driver): Present goes through
// the window's renderer and fails once the window is gone.
#include "d3d_fixture.h"

namespace {
LRESULT CALLBACK TestWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
}  // namespace

TEST_F(D3DTest, AWindowedDevicePresentsUntilItsWindowIsDestroyed)
{
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TestWndProc;
    wc.lpszClassName = "D3DTestWindow";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND hWnd = CreateWindowExA(0, "D3DTestWindow", "d3d", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, NULL, NULL, NULL,
                                NULL);
    ASSERT_NE(hWnd, nullptr);

    D3DPRESENT_PARAMETERS pp = PresentParams();
    pp.hDeviceWindow = hWnd;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;  // no pacing wait in a test
    IDirect3DDevice9* pDevice = nullptr;
    ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   &pDevice),
              D3D_OK);
    EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(pDevice->Present(nullptr, nullptr, NULL, nullptr), D3D_OK);
    // The same frame again: nothing to upload, still a successful Present.
    EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(pDevice->Present(nullptr, nullptr, NULL, nullptr), D3D_OK);
    EXPECT_EQ(D9PresentCount(pDevice), 2u);
    EXPECT_EQ(D9PresentedFrame(pDevice, nullptr, nullptr)[0], 0xFF00FF00u);

    DestroyWindow(hWnd);
    EXPECT_EQ(pDevice->Present(nullptr, nullptr, NULL, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->Release(), 0u);
    UnregisterClassA("D3DTestWindow", NULL);
}
