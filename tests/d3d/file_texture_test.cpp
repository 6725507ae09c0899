// Textures read from PNG and JPEG files written at test time.

#include <filesystem>
#include <string>

#include "d3d_fixture.h"
#include "scratch_dir.h"
#include "test_files.h"
#include "texels.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t KEY = 0xFFFF00FF;
}  // namespace

class FileTexture : public D3DTest {
protected:
    void SetUp() override
    {
        D3DTest::SetUp();
        m_oldDir = fs::current_path();
        ASSERT_TRUE(m_dir.Ok());
        fs::current_path(m_dir.Path());  // names are taken relative to the working directory
        for (int y = 0; y < 23; y++)
            for (int x = 0; x < 46; x++)
                m_aSheet.push_back((x + y) % 3 == 0 ? KEY : 0xFF000000u | static_cast<std::uint32_t>(x * 5 + y));
    }
    void TearDown() override
    {
        fs::current_path(m_oldDir);
        D3DTest::TearDown();
    }

    HRESULT Load(const char* pszFile, UINT nWidth, UINT nHeight, D3DFORMAT eFormat, D3DCOLOR dwKey,
                 D3DXIMAGE_INFO* pInfo, IDirect3DTexture9** ppTex)
    {
        return D3DXCreateTextureFromFileExA(m_pDevice, pszFile, nWidth, nHeight, 1, 0, eFormat, D3DPOOL_MANAGED,
                                            D3DX_DEFAULT, D3DX_DEFAULT, dwKey, pInfo, nullptr, ppTex);
    }

    ScratchDir m_dir{"d3d"};
    fs::path m_oldDir;
    std::vector<std::uint32_t> m_aSheet;
};

TEST_F(FileTexture, APngAtItsOwnSizeIsAnExactCopyWithTheKeyMadeTransparent)
{
    ASSERT_TRUE(WritePng("lamp.png", 46, 23, m_aSheet));
    D3DXIMAGE_INFO info;
    IDirect3DTexture9* pTex = nullptr;
    ASSERT_EQ(Load("lamp.png", 46, 23, D3DFMT_A8R8G8B8, KEY, &info, &pTex), D3D_OK);
    EXPECT_EQ(info.Width, 46u);
    EXPECT_EQ(info.Height, 23u);
    EXPECT_EQ(info.Depth, 1u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);

    const auto aTexels = ReadTexels(pTex);
    ASSERT_EQ(aTexels.size(), m_aSheet.size());
    for (std::size_t i = 0; i < aTexels.size(); i++)
        ASSERT_EQ(aTexels[i], m_aSheet[i] == KEY ? 0u : m_aSheet[i]) << i;

    // Keyed texels let the target show through when drawn.
    const auto aFrame = Frame(0xFF101010, [&] {
        const D3DXVECTOR3 pos(0.0f, 0.0f, 0.0f);
        m_pSprite->Draw(pTex, nullptr, nullptr, &pos, 0xFFFFFFFF);
    });
    EXPECT_EQ(At(aFrame, 0, 0), 0xFF101010u);
    EXPECT_EQ(At(aFrame, 1, 0), m_aSheet[1]);
    pTex->Release();

    // Without the key the magenta stays, and a size of D3DX_DEFAULT is the file's own.
    ASSERT_EQ(Load("lamp.png", D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, 0, nullptr, &pTex), D3D_OK);
    D3DSURFACE_DESC desc;
    pTex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 46u);
    EXPECT_EQ(desc.Height, 23u);
    EXPECT_EQ(ReadTexels(pTex), m_aSheet);
    pTex->Release();
}

TEST_F(FileTexture, AnotherSizeIsFittedAndTheInfoKeepsTheFilesOwn)
{
    ASSERT_TRUE(WritePng("big.png", 46, 24, std::vector<std::uint32_t>(46 * 24, 0xFF336699)));
    D3DXIMAGE_INFO info;
    IDirect3DTexture9* pTex = nullptr;
    ASSERT_EQ(Load("big.png", 46, 23, D3DFMT_X8R8G8B8, 0, &info, &pTex), D3D_OK);
    EXPECT_EQ(info.Width, 46u);
    EXPECT_EQ(info.Height, 24u);
    D3DSURFACE_DESC desc;
    pTex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 46u);
    EXPECT_EQ(desc.Height, 23u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    const auto aTexels = ReadTexels(pTex);
    ASSERT_EQ(aTexels.size(), 46u * 23u);
    for (std::uint32_t n : aTexels)
        ASSERT_EQ(n, 0xFF336699u);
    pTex->Release();
}

TEST_F(FileTexture, AJpegLoadsAsAnOpaqueTexture)
{
    ASSERT_TRUE(WriteBytes("background.jpg", EncodeJpeg(64, 48, false, [](std::uint32_t, std::uint32_t) { return 0x2080C0u; }, 95)));
    D3DXIMAGE_INFO info;
    IDirect3DTexture9* pTex = nullptr;
    ASSERT_EQ(Load("background.jpg", 64, 48, D3DFMT_X8R8G8B8, 0, &info, &pTex), D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    EXPECT_EQ(info.Width, 64u);
    EXPECT_EQ(info.Height, 48u);
    const auto aTexels = ReadTexels(pTex);
    ASSERT_EQ(aTexels.size(), 64u * 48u);
    for (std::uint32_t n : aTexels) {
        ASSERT_EQ(n >> 24, 0xFFu);
        ASSERT_NEAR(static_cast<int>((n >> 16) & 0xFF), 0x20, 4);
        ASSERT_NEAR(static_cast<int>((n >> 8) & 0xFF), 0x80, 4);
        ASSERT_NEAR(static_cast<int>(n & 0xFF), 0xC0, 4);
    }
    pTex->Release();
}

// Left open, the format is the file's: alpha where the file stores it, or
// where a colour key needs it.
TEST_F(FileTexture, AnOpenFormatIsTheFilesOwn)
{
    ASSERT_TRUE(WriteBytes("rgba.png", MakeBlankPng(4, 4, 8, 6)));
    ASSERT_TRUE(WriteBytes("rgb.png", MakeBlankPng(4, 4, 8, 2)));
    ASSERT_TRUE(WriteBytes("grey.jpg", EncodeJpeg(4, 4, true, [](std::uint32_t, std::uint32_t) { return 0x80u; })));
    struct Case {
        const char* pszFile;
        D3DCOLOR dwKey;
        D3DFORMAT eTexture, eFile;
    };
    const Case aCases[] = {
        {"rgba.png", 0, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {"rgb.png", 0, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
        {"rgb.png", KEY, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
        {"grey.jpg", 0, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::string(c.pszFile) + (c.dwKey ? " with a key" : ""));
        D3DXIMAGE_INFO info{};
        IDirect3DTexture9* pTex = nullptr;
        ASSERT_EQ(Load(c.pszFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, c.dwKey, &info, &pTex), D3D_OK);
        D3DSURFACE_DESC desc{};
        pTex->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.eTexture);
        EXPECT_EQ(info.Format, c.eFile);
        pTex->Release();
    }
}

// The fit to another size is the triangle filter D3DX_DEFAULT stands for;
// a mip filter has no level to make. Other filters are refused, not ignored.
TEST_F(FileTexture, OnlyTheDefaultFiltersAreTaken)
{
    ASSERT_TRUE(WritePng("lamp.png", 46, 23, m_aSheet));
    IDirect3DTexture9* pTex = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(m_pDevice, "lamp.png", 30, 17, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &pTex),
              D3D_OK);
    const auto aDefault = ReadTexels(pTex);
    pTex->Release();

    struct Case {
        const char* pszName;
        DWORD dwFilter, dwMipFilter;
        HRESULT hrWant;
    };
    const Case aCases[] = {
        {"triangle, default mip filter", D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, D3D_OK},
        {"default filter, box mip filter", D3DX_DEFAULT, D3DX_FILTER_BOX, D3D_OK},
        {"none", D3DX_FILTER_NONE, D3DX_DEFAULT, D3DERR_INVALIDCALL},
        {"point", D3DX_FILTER_POINT, D3DX_DEFAULT, D3DERR_INVALIDCALL},
        {"linear", D3DX_FILTER_LINEAR, D3DX_DEFAULT, D3DERR_INVALIDCALL},
        {"box", D3DX_FILTER_BOX, D3DX_DEFAULT, D3DERR_INVALIDCALL},
        {"point mip filter", D3DX_DEFAULT, D3DX_FILTER_POINT, D3DERR_INVALIDCALL},
        {"triangle mip filter", D3DX_DEFAULT, D3DX_FILTER_TRIANGLE, D3DERR_INVALIDCALL},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        pTex = reinterpret_cast<IDirect3DTexture9*>(0x1);
        ASSERT_EQ(D3DXCreateTextureFromFileExA(m_pDevice, "lamp.png", 30, 17, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                               c.dwFilter, c.dwMipFilter, 0, nullptr, nullptr, &pTex),
                  c.hrWant);
        if (FAILED(c.hrWant)) {
            EXPECT_EQ(pTex, nullptr);
            continue;
        }
        EXPECT_EQ(ReadTexels(pTex), aDefault);
        pTex->Release();
    }
}

// A file cut short at its end, and a format the layer lacks (Windows makes
// 16-bit textures); the failures any program sees are in api/. Ours also
// clears the caller's pointer, which Wine's d3dx9 leaves as it was.
TEST_F(FileTexture, FailuresOfOurOwnLeaveTheTextureNull)
{
    ASSERT_TRUE(WritePng("lamp.png", 46, 23, m_aSheet));
    // Its rows arrive, and the texture is made, before the cut is found.
    Bytes cut = ReadBytes("lamp.png");
    cut.pop_back();
    ASSERT_TRUE(WriteBytes("cut.png", cut));

    struct Case {
        const char* pszName;
        const char* pszFile;
        D3DFORMAT eFormat;
        HRESULT hrWant;
    };
    const Case cases[] = {
        {"cut short at its end", "cut.png", D3DFMT_A8R8G8B8, D3DXERR_INVALIDDATA},
        {"unsupported format", "lamp.png", D3DFMT_R5G6B5, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        IDirect3DTexture9* pTex = reinterpret_cast<IDirect3DTexture9*>(0x1);
        D3DXIMAGE_INFO info{};
        EXPECT_EQ(D3DXCreateTextureFromFileExA(m_pDevice, c.pszFile, 46, 23, 1, 0, c.eFormat, D3DPOOL_MANAGED,
                                               D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &pTex),
                  c.hrWant);
        EXPECT_EQ(pTex, nullptr);
    }
    // Nothing was left behind holding the device.
    EXPECT_EQ(m_pDevice->AddRef(), 3u);  // the fixture, its sprite, this call
    m_pDevice->Release();
}
