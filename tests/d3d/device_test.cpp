// The Direct3D object and the device where the layer answers for itself:
// what it refuses that Windows or Wine would make, and presentation into
// memory, read back.
#include "d3d_fixture.h"

namespace {

// One way to spoil valid parameters. A plain function pointer is enough because the lambdas in the
// table capture nothing.
struct BadParams {
    const char* pszName;
    void (*pfnBreak)(D3DPRESENT_PARAMETERS*);
};

}  // namespace

// The documentation asks for D3D_SDK_VERSION and says no more; Wine's
// Direct3DCreate9 takes any version.
TEST(Direct3D, RefusesOtherSdkVersions)
{
    // Direct3D 9 defines D3D_SDK_VERSION as 32, so this asks for the version just below it.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(pD3D, nullptr);
    // Release returns the count that is left, so 0 shows that creation handed out exactly one
    // reference.
    EXPECT_EQ(pD3D->Release(), 0u);
}

// Devices Windows (and Wine, on Mesa) can make but the layer does not: it
// refuses them loudly. A size 0 has no client area to take without a
// window. The rest the documentation leaves open, and Wine differs: it makes
// a device for a handle that is no window and a reference device, writes
// through a null out-pointer or reads a null parameter block, and leaves the
// out-pointer as it was after a failure, where ours clears it.
TEST_F(D3DTest, CreateDeviceRefusesWhatTheLayerLacksAndLeavesNull)
{
    const BadParams cases[] = {
        {"full screen", [](D3DPRESENT_PARAMETERS* p) { p->Windowed = FALSE; }},
        {"16-bit format", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_R5G6B5; }},
        {"headless without a size", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferWidth = 0; }},
        {"huge", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferHeight = 100000; }},
        {"multisampling", [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; }},
        {"dead window", [](D3DPRESENT_PARAMETERS* p) { p->hDeviceWindow = reinterpret_cast<HWND>(0x1234); }},
    };
    for (const BadParams& c : cases) {
        SCOPED_TRACE(c.pszName);
        D3DPRESENT_PARAMETERS pp = PresentParams();
        c.pfnBreak(&pp);
        IDirect3DDevice9* pDevice = reinterpret_cast<IDirect3DDevice9*>(0x1);
        EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                       &pp, &pDevice),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(pDevice, nullptr);
    }

    D3DPRESENT_PARAMETERS pp = PresentParams();
    IDirect3DDevice9* pDevice = reinterpret_cast<IDirect3DDevice9*>(0x1);
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                   nullptr, &pDevice),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice, nullptr);
    pDevice = reinterpret_cast<IDirect3DDevice9*>(0x1);
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   &pDevice),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(pDevice, nullptr);
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(D3DTest, ClearFillsTheWholeTargetAndPresentCounts)
{
    EXPECT_EQ(D9PresentedFrame(m_pDevice, nullptr, nullptr), nullptr) << "nothing presented yet";
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
    const auto aFrame = Presented();
    EXPECT_EQ(D9PresentCount(m_pDevice), 1u);
    for (std::uint32_t n : aFrame)
        ASSERT_EQ(n, 0xFF123456u);

    // A rectangle clears only itself, clipped to the target.
    const D3DRECT rect{630, 470, 700, 500};
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_pDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    const auto aPart = Presented();
    EXPECT_EQ(Covered(aPart, 0xFF000000).nLeft, 630);
    EXPECT_EQ(Covered(aPart, 0xFF000000).nTop, 470);
    EXPECT_EQ(Covered(aPart, 0xFF000000).nRight, 639);
    EXPECT_EQ(Covered(aPart, 0xFF000000).nBottom, 479);
    EXPECT_EQ(D9PresentCount(m_pDevice), 2u);

    const RECT src{0, 0, 10, 10};
    m_pDevice->Present(&src, nullptr, NULL, nullptr);  // refused: the swap chain does not copy
    EXPECT_EQ(D9PresentCount(m_pDevice), 2u) << "a refused Present counts for nothing";
}

// A copying Present leaves the back buffer as it was: what the next frame
// draws without a whole clear lands on the frame shown, and a frame that
// repeats an earlier one's clear and batch after that is drawn again, not
// taken for what the buffer holds.
TEST_F(D3DTest, ACopyingPresentKeepsTheBackBuffer)
{
    D3DPRESENT_PARAMETERS pp = PresentParams();
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    IDirect3DDevice9* pDevice = nullptr;
    ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   &pDevice),
              D3D_OK);
    ID3DXSprite* pSprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(pDevice, &pSprite), D3D_OK);
    IDirect3DTexture9* pGreen =
        MakeTextureOn(pDevice, 10, 10, std::vector<std::uint32_t>(100, 0xFF00FF00), D3DFMT_A8R8G8B8);
    ASSERT_NE(pGreen, nullptr);
    auto present = [&] {
        EXPECT_EQ(pDevice->Present(nullptr, nullptr, NULL, nullptr), D3D_OK);
        const std::uint32_t* pFrame = D9PresentedFrame(pDevice, nullptr, nullptr);
        return pFrame ? std::vector<std::uint32_t>(pFrame, pFrame + W * H) : std::vector<std::uint32_t>(W * H);
    };
    auto frameA = [&] {
        EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
        EXPECT_EQ(pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        EXPECT_EQ(pSprite->Draw(pGreen, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
        EXPECT_EQ(pSprite->End(), D3D_OK);
        return present();
    };
    const auto aFirst = frameA();
    EXPECT_EQ(At(aFirst, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(aFirst, 20, 20), 0xFFFF0000u);

    const D3DRECT rect{100, 100, 110, 110};
    EXPECT_EQ(pDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    const auto aOver = present();
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const bool bRect = x >= 100 && x < 110 && y >= 100 && y < 110;
            ASSERT_EQ(At(aOver, x, y), bRect ? 0xFFFFFFFFu : At(aFirst, x, y)) << x << "," << y;
        }

    EXPECT_EQ(frameA(), aFirst);
    pGreen->Release();
    pSprite->Release();
    pDevice->Release();
}

// Windows makes 16-bit textures and the layer does not (it says so once);
// and where Wine's UnlockRect of a level not locked succeeds, ours refuses,
// the documentation naming no case.
TEST_F(D3DTest, TexturesRefuseA16BitFormatAndAnUnlockWithoutALock)
{
    IDirect3DTexture9* pTex = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &pTex, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(pTex, nullptr);
    pTex = MakeSolid(4, 4, 0xFF112233);
    ASSERT_NE(pTex, nullptr);
    EXPECT_EQ(pTex->UnlockRect(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(pTex->Release(), 0u);
}
