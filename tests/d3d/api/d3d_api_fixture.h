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

#include "headless.h"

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

// Shows a window of its own class, 320 x 240, for a device to present in.
inline void ShowTestWindow(const char* pszClass, WNDPROC pfnWndProc, HWND* phWnd)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = pfnWndProc;
    wc.lpszClassName = pszClass;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    *phWnd = CreateWindowExA(0, pszClass, pszClass, WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, NULL, NULL, NULL, NULL);
    ASSERT_NE(*phWnd, nullptr);
    ShowWindow(*phWnd, SW_SHOW);
}

// The base of the Direct3D fixtures, with a window and without: a W x H
// device and its sprite, made by the fixture and released with it.
class D3DDeviceTest : public ::testing::Test {
protected:
    static constexpr int W = 640;
    static constexpr int H = 480;

    void TearDown() override
    {
        ReleaseDevice();
        if (m_pD3D)
            m_pD3D->Release();
    }

    // A device presenting as pp says; hFocus is the focus window.
    void CreateDeviceOver(const D3DPRESENT_PARAMETERS& pp, HWND hFocus, IDirect3DDevice9** ppDevice)
    {
        if (m_pD3D == nullptr)
            m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_pD3D, nullptr);
        D3DPRESENT_PARAMETERS ppCopy = pp;
        ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hFocus, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                       &ppCopy, ppDevice),
                  D3D_OK);
    }

    // The fixture's own device and sprite.
    void MakeDevice(const D3DPRESENT_PARAMETERS& pp, HWND hFocus)
    {
        ASSERT_NO_FATAL_FAILURE(CreateDeviceOver(pp, hFocus, &m_pDevice));
        ASSERT_EQ(D3DXCreateSprite(m_pDevice, &m_pSprite), D3D_OK);
    }

    void ReleaseDevice()
    {
        if (m_pSprite)
            m_pSprite->Release();
        m_pSprite = nullptr;
        if (m_pDevice)
            m_pDevice->Release();
        m_pDevice = nullptr;
    }

    IDirect3DTexture9* MakeTexture(int nWidth, int nHeight, const std::vector<std::uint32_t>& aTexels,
                                   D3DFORMAT eFormat = D3DFMT_A8R8G8B8)
    {
        return MakeTextureOn(m_pDevice, nWidth, nHeight, aTexels, eFormat);
    }

    IDirect3DTexture9* MakeSolid(int nWidth, int nHeight, std::uint32_t nColor, D3DFORMAT eFormat = D3DFMT_A8R8G8B8)
    {
        return MakeTexture(nWidth, nHeight, std::vector<std::uint32_t>(static_cast<std::size_t>(nWidth) * nHeight, nColor),
                           eFormat);
    }

    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    ID3DXSprite* m_pSprite = nullptr;
};

class D3DApiTest : public D3DDeviceTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShowTestWindow("D3DApiTest", DefWindowProcA, &m_hWnd));
        ASSERT_NO_FATAL_FAILURE(MakeDevice(PresentParams(), m_hWnd));
    }

    void TearDown() override
    {
        D3DDeviceTest::TearDown();
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
        UnregisterClassA("D3DApiTest", NULL);
    }

    // A W x H back buffer for the fixture's window, presented without a wait.
    D3DPRESENT_PARAMETERS PresentParams() const
    {
        return TestPresentParams(W, H, D3DFMT_X8R8G8B8, m_hWnd, D3DPRESENT_INTERVAL_IMMEDIATE);
    }

    HWND m_hWnd = NULL;
};
