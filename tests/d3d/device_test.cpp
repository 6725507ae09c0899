// The Direct3D object and the device: creation checks, reference counts,
// scenes, clears and off-screen presentation.
#include "d3d_fixture.h"
#include "fonts.h"

namespace {

struct BadParams {
    const char* pszName;
    void (*pfnBreak)(D3DPRESENT_PARAMETERS*);
};

}  // namespace

TEST(Direct3D, RefusesOtherSdkVersions)
{
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(pD3D, nullptr);
    EXPECT_EQ(pD3D->Release(), 0u);
}

TEST_F(D3DTest, CreateDeviceRefusesBadArgumentsAndLeavesNull)
{
    const BadParams cases[] = {
        {"full screen", [](D3DPRESENT_PARAMETERS* p) { p->Windowed = FALSE; }},
        {"16-bit format", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_R5G6B5; }},
        {"headless without a size", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferWidth = 0; }},
        {"huge", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferHeight = 100000; }},
        {"bad swap effect", [](D3DPRESENT_PARAMETERS* p) { p->SwapEffect = static_cast<D3DSWAPEFFECT>(9); }},
        {"refresh rate in a window", [](D3DPRESENT_PARAMETERS* p) { p->FullScreen_RefreshRateInHz = 60; }},
        {"multisampling", [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; }},
        {"four back buffers", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferCount = 4; }},
        {"interval two", [](D3DPRESENT_PARAMETERS* p) { p->PresentationInterval = 2; }},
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
    EXPECT_EQ(m_pD3D->CreateDevice(1, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &pDevice),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, 0, &pp, &pDevice), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   &pDevice),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(pDevice, nullptr);
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(D3DTest, ChildrenKeepTheirParentsAlive)
{
    // Released in the program's order, then in the reverse order: no dangling parent either way.
    IDirect3DTexture9* pTex = MakeSolid(4, 4, 0xFF112233);
    ASSERT_NE(pTex, nullptr);
    m_pSprite->Release();
    m_pSprite = nullptr;

    EXPECT_EQ(m_pDevice->Release(), 1u) << "the texture still holds the device";
    m_pDevice = nullptr;
    EXPECT_EQ(m_pD3D->Release(), 1u) << "the device still holds Direct3D";
    m_pD3D = nullptr;

    IDirect3DDevice9* pDevice = nullptr;
    ASSERT_EQ(pTex->GetDevice(&pDevice), D3D_OK);
    EXPECT_EQ(pDevice->AddRef(), 3u);
    EXPECT_EQ(pDevice->Release(), 2u);
    EXPECT_EQ(pDevice->Release(), 1u);
    EXPECT_EQ(pTex->Release(), 0u);  // frees the texture, then the device, then Direct3D (ASan checks the rest)
}

// Every object the layer makes answers for IUnknown and its own interface with
// itself and one more reference, and for nothing else.
TEST_F(D3DTest, QueryInterfaceAnswersOnlyForItsOwnInterfaces)
{
    PinTestFonts();
    IDirect3DTexture9* pTex = MakeSolid(2, 2, 0xFF112233);
    ID3DXFont* pFont = nullptr;
    ASSERT_EQ(D3DXCreateFontA(m_pDevice, 12, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "sans-serif", &pFont),
              D3D_OK);
    ASSERT_NE(pTex, nullptr);
    const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    struct Object {
        const char* pszName;
        IUnknown* pObject;
        const IID& riidOwn;
    };
    const Object aObjects[] = {
        {"Direct3D", m_pD3D, IID_IDirect3D9},     {"device", m_pDevice, IID_IDirect3DDevice9},
        {"texture", pTex, IID_IDirect3DTexture9}, {"sprite", m_pSprite, IID_ID3DXSprite},
        {"font", pFont, IID_ID3DXFont},
    };
    for (const Object& o : aObjects) {
        SCOPED_TRACE(o.pszName);
        const ULONG nRefs = o.pObject->AddRef();
        for (const IID* pIid : {&IID_IUnknown, &o.riidOwn}) {
            void* pv = nullptr;
            ASSERT_EQ(o.pObject->QueryInterface(*pIid, &pv), S_OK);
            EXPECT_EQ(pv, o.pObject);
            EXPECT_EQ(o.pObject->Release(), nRefs) << "the answer carried one more reference";
        }
        for (const Object& other : aObjects) {
            if (&other.riidOwn == &o.riidOwn)
                continue;
            void* pv = reinterpret_cast<void*>(0x1);
            EXPECT_EQ(o.pObject->QueryInterface(other.riidOwn, &pv), E_NOINTERFACE) << other.pszName;
            EXPECT_EQ(pv, nullptr);
        }
        EXPECT_EQ(o.pObject->QueryInterface(o.riidOwn, nullptr), E_POINTER);
        EXPECT_EQ(o.pObject->Release(), nRefs - 1) << "no reference was left behind";
    }
    EXPECT_EQ(pFont->Release(), 0u);
    EXPECT_EQ(pTex->Release(), 0u);
}

TEST_F(D3DTest, ScenesDoNotNest)
{
    EXPECT_EQ(m_pDevice->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(m_pDevice->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->EndScene(), D3D_OK);
    EXPECT_EQ(m_pDevice->EndScene(), D3DERR_INVALIDCALL);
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

    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "no depth buffer";
    const RECT src{0, 0, 10, 10};
    EXPECT_EQ(m_pDevice->Present(&src, nullptr, NULL, nullptr), D3DERR_INVALIDCALL) << "rectangles need COPY";
    EXPECT_EQ(D9PresentCount(m_pDevice), 2u);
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

TEST_F(D3DTest, TexturesHaveOneLevelAndTheirDescription)
{
    IDirect3DTexture9* pTex = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTex, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pTex, nullptr);
    EXPECT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &pTex, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_pDevice->CreateTexture(46, 23, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &pTex, nullptr), D3D_OK);
    EXPECT_EQ(pTex->GetLevelCount(), 1u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(pTex->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 46u);
    EXPECT_EQ(desc.Height, 23u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(pTex->GetLevelDesc(1, &desc), D3DERR_INVALIDCALL);

    D3DLOCKED_RECT locked;
    ASSERT_EQ(pTex->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_GE(locked.Pitch, 46 * 4);
    EXPECT_EQ(pTex->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    EXPECT_EQ(pTex->UnlockRect(0), D3D_OK);
    EXPECT_EQ(pTex->UnlockRect(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(pTex->Release(), 0u);
}
