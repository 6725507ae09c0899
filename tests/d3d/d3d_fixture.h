// Shared set-up of the Direct3D tests: a device with no window, textures made
// from texel arrays, the presented frame read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <d3d9.h>
#include <d3dx9.h>

#include "d3d_api_fixture.h"
#include "d9_offscreen.h"
#include "d9_testing.h"

#include "alloc_count.h"
#include "headless.h"
#include "skip.h"

class D3DTest : public ::testing::Test {
protected:
    static constexpr int W = 640;
    static constexpr int H = 480;

    void SetUp() override
    {
        m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp = PresentParams();
        ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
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
    }

    static D3DPRESENT_PARAMETERS PresentParams() { return HeadlessPresentParams(W, H); }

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

    // Clears to nBackground, runs the draws inside one sprite batch, presents.
    template <typename Draws>
    std::vector<std::uint32_t> Frame(std::uint32_t nBackground, Draws draws, DWORD dwFlags = D3DXSPRITE_ALPHABLEND)
    {
        EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, nBackground, 1.0f, 0), D3D_OK);
        EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
        EXPECT_EQ(m_pSprite->Begin(dwFlags), D3D_OK);
        draws();
        EXPECT_EQ(m_pSprite->End(), D3D_OK);
        EXPECT_EQ(m_pDevice->EndScene(), D3D_OK);
        return Presented();
    }

    std::vector<std::uint32_t> Presented()
    {
        EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, NULL, nullptr), D3D_OK);
        int nWidth = 0, nHeight = 0;
        const std::uint32_t* pFrame = D9PresentedFrame(m_pDevice, &nWidth, &nHeight);
        EXPECT_NE(pFrame, nullptr);
        EXPECT_EQ(nWidth, W);
        EXPECT_EQ(nHeight, H);
        if (pFrame == nullptr)
            return std::vector<std::uint32_t>(static_cast<std::size_t>(W) * H, 0);
        return std::vector<std::uint32_t>(pFrame, pFrame + W * H);
    }

    static std::uint32_t At(const std::vector<std::uint32_t>& aFrame, int x, int y)
    {
        return aFrame[static_cast<std::size_t>(y) * W + x];
    }

    // Inclusive bounds of the pixels that differ from nBackground; nRight < 0 when none.
    struct Bounds {
        int nLeft = W, nTop = H, nRight = -1, nBottom = -1;
    };
    static Bounds Covered(const std::vector<std::uint32_t>& aFrame, std::uint32_t nBackground)
    {
        Bounds b;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (At(aFrame, x, y) != nBackground) {
                    b.nLeft = std::min(b.nLeft, x);
                    b.nTop = std::min(b.nTop, y);
                    b.nRight = std::max(b.nRight, x);
                    b.nBottom = std::max(b.nBottom, y);
                }
        return b;
    }

    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    ID3DXSprite* m_pSprite = nullptr;
};
