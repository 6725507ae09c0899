// Shared set-up of the Direct3D tests written to the public API alone: a
// device over a shown window of its own, textures made from texel arrays.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

// Replaces a texture's texels, nWidth x nHeight of them row by row.
inline void WriteTexels(IDirect3DTexture9* pTex, int nWidth, int nHeight, const std::vector<std::uint32_t>& aTexels)
{
    D3DLOCKED_RECT locked;
    ASSERT_EQ(pTex->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < nHeight; y++)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    aTexels.data() + static_cast<std::size_t>(y) * nWidth, static_cast<std::size_t>(nWidth) * 4);
    EXPECT_EQ(pTex->UnlockRect(0), D3D_OK);
}

// A managed texture of pDevice holding aTexels.
inline IDirect3DTexture9* MakeTextureOn(IDirect3DDevice9* pDevice, int nWidth, int nHeight,
                                        const std::vector<std::uint32_t>& aTexels, D3DFORMAT eFormat)
{
    IDirect3DTexture9* pTex = nullptr;
    EXPECT_EQ(pDevice->CreateTexture(nWidth, nHeight, 1, 0, eFormat, D3DPOOL_MANAGED, &pTex, nullptr), D3D_OK);
    if (pTex != nullptr)
        WriteTexels(pTex, nWidth, nHeight, aTexels);
    return pTex;
}

class D3DApiTest : public ::testing::Test {
protected:
    static constexpr int W = 640;
    static constexpr int H = 480;

    void SetUp() override
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "D3DApiTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        m_hWnd = CreateWindowExA(0, "D3DApiTest", "d3d", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, NULL, NULL, NULL, NULL);
        ASSERT_NE(m_hWnd, nullptr);
        ShowWindow(m_hWnd, SW_SHOW);
        m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp = PresentParams();
        ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                       &pp, &m_pDevice),
                  D3D_OK);
        ASSERT_EQ(D3DXCreateSprite(m_pDevice, &m_pSprite), D3D_OK);
    }

    void TearDown() override
    {
        if (m_pSprite)
            m_pSprite->Release();
        if (m_pDevice)
            m_pDevice->Release();
        if (m_pD3D)
            m_pD3D->Release();
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
        UnregisterClassA("D3DApiTest", NULL);
    }

    // A W x H back buffer for the fixture's window, presented without a wait.
    D3DPRESENT_PARAMETERS PresentParams() const
    {
        D3DPRESENT_PARAMETERS pp;
        std::memset(&pp, 0, sizeof pp);
        pp.BackBufferWidth = W;
        pp.BackBufferHeight = H;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = m_hWnd;
        pp.Windowed = TRUE;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return pp;
    }

    IDirect3DTexture9* MakeSolid(int nWidth, int nHeight, std::uint32_t nColor, D3DFORMAT eFormat = D3DFMT_A8R8G8B8)
    {
        return MakeTextureOn(m_pDevice, nWidth, nHeight,
                             std::vector<std::uint32_t>(static_cast<std::size_t>(nWidth) * nHeight, nColor), eFormat);
    }

    HWND m_hWnd = NULL;
    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    ID3DXSprite* m_pSprite = nullptr;
};
