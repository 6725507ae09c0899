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

class D3DTest : public D3DDeviceTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(MakeDevice(PresentParams(), NULL)); }

    static D3DPRESENT_PARAMETERS PresentParams() { return HeadlessPresentParams(W, H); }

    // Presenting in hWnd at nInterval, for a device of a window's own.
    static D3DPRESENT_PARAMETERS WindowParams(HWND hWnd, UINT nInterval)
    {
        return TestPresentParams(W, H, D3DFMT_A8R8G8B8, hWnd, nInterval);
    }

    // Clears to nBackground, runs the draws inside one sprite batch, presents.
    template <typename Draws>
    std::vector<std::uint32_t> Frame(std::uint32_t nBackground, Draws draws, DWORD dwFlags = D3DXSPRITE_ALPHABLEND)
    {
        // These checks are EXPECT, so a refused call is recorded but the sequence still runs to
        // Present and returns a frame of full size. The draws must fall between the sprite's Begin
        // and End, which in turn sit inside the scene.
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
        // A black-transparent frame of the usual size stands in for the missing one, so At and
        // Covered can still index it after the failure.
        if (pFrame == nullptr)
            return std::vector<std::uint32_t>(static_cast<std::size_t>(W) * H, 0);
        // A copy, so a test can keep this frame and compare it after presenting another.
        return std::vector<std::uint32_t>(pFrame, pFrame + W * H);
    }

    static std::uint32_t At(const std::vector<std::uint32_t>& aFrame, int x, int y)
    {
        // Row-major index: the last pixel, (639, 479), is 479 * 640 + 639 = 307199. There is no
        // range check, so x and y must lie inside the frame.
        return aFrame[static_cast<std::size_t>(y) * W + x];
    }

    // Inclusive bounds of the pixels that differ from nBackground; nRight < 0 when none.
    struct Bounds {
        // The start values are inside out, so the first differing pixel replaces all four. If none
        // differs, they stay as they are and nRight remains -1.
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
};
