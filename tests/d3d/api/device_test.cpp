// The Direct3D object and the device as any program sees them: creation
// checks and what creation reports back, reference counts, interfaces,
// scenes, and textures' levels and locks.
#include "d3d_api_fixture.h"
#include "skip.h"

namespace {

using Device = D3DApiTest;

TEST_F(Device, CreateDeviceRefusesBadArguments)
{
    D3DPRESENT_PARAMETERS pp = PresentParams();
    pp.SwapEffect = static_cast<D3DSWAPEFFECT>(9);
    IDirect3DDevice9* pDevice = nullptr;
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   &pDevice),
              D3DERR_INVALIDCALL);
    pp = PresentParams();
    pp.BackBufferCount = 4;
    EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   &pDevice),
              D3DERR_INVALIDCALL);
    pp = PresentParams();
    EXPECT_EQ(m_pD3D->CreateDevice(1, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &pDevice),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice, nullptr);
}

// What the documentation rules out and Wine's d3d9 creates all the same:
// D3DCREATE, one vertex processing mode at least; D3DPRESENT_PARAMETERS, a
// windowed refresh rate of 0, and a back buffer count the runtime cannot make
// fails with the count it could make written back; D3DPRESENT, a window
// presents at the default interval, at once or once per retrace.
TEST_F(Device, CreateDeviceRefusesWhatTheDocumentationRulesOut)
{
    SKIP_UNDER_WINE("its d3d9 creates each of these devices, and leaves the count as it was");
    const struct {
        const char* pszName;
        void (*pfnBreak)(D3DPRESENT_PARAMETERS*, DWORD*);
    } aCases[] = {
        {"no vertex processing", [](D3DPRESENT_PARAMETERS*, DWORD* pdw) { *pdw = 0; }},
        {"refresh rate", [](D3DPRESENT_PARAMETERS* p, DWORD*) { p->FullScreen_RefreshRateInHz = 60; }},
        {"interval two", [](D3DPRESENT_PARAMETERS* p, DWORD*) { p->PresentationInterval = 2; }},  // _TWO
        {"four back buffers", [](D3DPRESENT_PARAMETERS* p, DWORD*) { p->BackBufferCount = 4; }},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        D3DPRESENT_PARAMETERS pp = PresentParams();
        DWORD dwBehaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        c.pfnBreak(&pp, &dwBehaviour);
        IDirect3DDevice9* pDevice = nullptr;
        EXPECT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, dwBehaviour, &pp, &pDevice),
                  D3DERR_INVALIDCALL);
        EXPECT_LE(pp.BackBufferCount, 3u);
    }
}

// A windowed back buffer of no size takes the client area's, and creation
// writes what it chose back into the parameters.
TEST_F(Device, CreationReportsTheBackBufferItChose)
{
    RECT rect;
    ASSERT_TRUE(GetClientRect(m_hWnd, &rect));
    D3DPRESENT_PARAMETERS pp = PresentParams();
    pp.BackBufferWidth = 0;
    pp.BackBufferHeight = 0;
    pp.BackBufferCount = 0;
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DDevice9* pDevice = nullptr;
    ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   &pDevice),
              D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, static_cast<UINT>(rect.right));
    EXPECT_EQ(pp.BackBufferHeight, static_cast<UINT>(rect.bottom));
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pDevice->Release(), 0u);
}

TEST_F(Device, ChildrenKeepTheirParentsAlive)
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

// Every object answers for IUnknown and its own interface with itself and one
// more reference, and for none of the others.
TEST_F(Device, QueryInterfaceAnswersOnlyForItsOwnInterfaces)
{
    IDirect3DTexture9* pTex = MakeSolid(2, 2, 0xFF112233);
    ID3DXFont* pFont = nullptr;
    ASSERT_EQ(D3DXCreateFontA(m_pDevice, 12, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "sans-serif", &pFont),
              D3D_OK);
    ASSERT_NE(pTex, nullptr);
    const IID IID_Unknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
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
        for (const IID* pIid : {&IID_Unknown, &o.riidOwn}) {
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
        EXPECT_EQ(o.pObject->Release(), nRefs - 1) << "no reference was left behind";
    }
    EXPECT_EQ(pFont->Release(), 0u);
    EXPECT_EQ(pTex->Release(), 0u);
}

// IUnknown::QueryInterface: with no place for the answer, E_POINTER.
TEST_F(Device, QueryInterfaceWithoutAPlaceForTheAnswerIsEPointer)
{
    SKIP_UNDER_WINE("its d3d9 and d3dx9 write through the null pointer");
    IDirect3DTexture9* pTex = MakeSolid(2, 2, 0xFF112233);
    ASSERT_NE(pTex, nullptr);
    EXPECT_EQ(m_pD3D->QueryInterface(IID_IDirect3D9, nullptr), E_POINTER);
    EXPECT_EQ(m_pDevice->QueryInterface(IID_IDirect3DDevice9, nullptr), E_POINTER);
    EXPECT_EQ(pTex->QueryInterface(IID_IDirect3DTexture9, nullptr), E_POINTER);
    EXPECT_EQ(m_pSprite->QueryInterface(IID_ID3DXSprite, nullptr), E_POINTER);
    EXPECT_EQ(pTex->Release(), 0u);
}

TEST_F(Device, ScenesDoNotNest)
{
    EXPECT_EQ(m_pDevice->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(m_pDevice->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->EndScene(), D3D_OK);
    EXPECT_EQ(m_pDevice->EndScene(), D3DERR_INVALIDCALL);
}

// Without a depth buffer there is none to clear.
TEST_F(Device, ClearRefusesADepthBufferItLacks)
{
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, NULL, nullptr), D3D_OK);
}

// IDirect3DDevice9::Present: the source rectangle must be null unless the
// swap chain copies.
TEST_F(Device, PresentRefusesARectangleWithoutACopyingSwapChain)
{
    SKIP_UNDER_WINE("its d3d9 presents the rectangle");
    const RECT src{0, 0, 10, 10};
    EXPECT_EQ(m_pDevice->Present(&src, nullptr, NULL, nullptr), D3DERR_INVALIDCALL);
}

// A sprite draws only inside a batch, which does not nest, and the batch holds
// the textures it was given until it ends.
TEST_F(Device, ASpriteDrawsInsideABatchAndHoldsItsTextures)
{
    IDirect3DTexture9* pTex = MakeSolid(10, 10, 0xFFFF0000);
    ASSERT_NE(pTex, nullptr);
    const D3DXVECTOR3 pos(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_pSprite->Draw(pTex, nullptr, nullptr, &pos, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pSprite->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    ASSERT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    EXPECT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3DERR_INVALIDCALL) << "already begun";
    EXPECT_EQ(m_pSprite->Draw(nullptr, nullptr, nullptr, &pos, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pSprite->Draw(pTex, nullptr, nullptr, &pos, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(pTex->Release(), 1u) << "the batch holds the texture";
    EXPECT_EQ(m_pSprite->End(), D3D_OK);
    EXPECT_EQ(m_pDevice->EndScene(), D3D_OK);
}

// DrawTextA answers with the height of what it drew: a line's, two lines'
// twice that, whatever the face the system gives for the program's name.
TEST_F(Device, DrawTextGivesTheHeightOfItsLines)
{
    ID3DXFont* pFont = nullptr;
    ASSERT_EQ(D3DXCreateFontA(m_pDevice, 12, 0, FW_BOLD, 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "\xB5\xB8\xC0\xBD", &pFont),
              D3D_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    ASSERT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    RECT rect{10, 10, W, H};
    const INT nOne = pFont->DrawTextA(m_pSprite, "a", -1, &rect, 0, 0xFFFF00FF);
    // A cell as near 12 pixels as the face allows (Wine's comes out at 11).
    EXPECT_GE(nOne, 10);
    EXPECT_LE(nOne, 16);
    EXPECT_EQ(pFont->DrawTextA(m_pSprite, "a\nb", -1, &rect, 0, 0xFFFF00FF), 2 * nOne) << "two lines";
    EXPECT_EQ(pFont->DrawTextA(m_pSprite, "a\nb", 1, &rect, 0, 0xFFFF00FF), nOne) << "the first character alone";
    EXPECT_EQ(m_pSprite->End(), D3D_OK);
    EXPECT_EQ(m_pDevice->EndScene(), D3D_OK);
    EXPECT_EQ(pFont->Release(), 0u);
}

TEST_F(Device, TexturesHaveOneLevelAndTheirDescription)
{
    IDirect3DTexture9* pTex = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTex, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pTex, nullptr);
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
    EXPECT_EQ(pTex->Release(), 0u);
}

}  // namespace
