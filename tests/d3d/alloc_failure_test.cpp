// A heap allocation that fails inside the Direct3D and D3DX layer is an error
// result, never an exception: each scene below runs once with each of its
// allocations failing in turn. A call then either succeeds or says
// E_OUTOFMEMORY, and whatever was made still works: the frame the scene ends
// with is the one it draws when nothing fails, except where a call reported
// the failure. Leaks and lost references show in the sanitizer run.

#include <filesystem>
#include <string>

#include "d3d_fixture.h"
#include "fonts.h"
#include "scratch_dir.h"
#include "test_files.h"

namespace {

constexpr std::uint32_t BACKGROUND = 0xFF203040;

bool OkOrOutOfMemory(HRESULT hr) { return hr == D3D_OK || hr == E_OUTOFMEMORY; }

// What one run of a scene ended with. The frame is kept as a hash, so that
// keeping it allocates nothing that could be made to fail.
struct Outcome {
    HRESULT hr = D3D_OK;  // the first failure, else D3D_OK
    bool bThrew = false;
    std::uint64_t nFrameHash = 0;  // when every call succeeded
};

std::uint64_t Hash(const std::uint32_t* p, std::size_t n)
{
    std::uint64_t nHash = 14695981039346656037ull;
    for (std::size_t i = 0; i < n; i++)
        nHash = (nHash ^ p[i]) * 1099511628211ull;
    return nHash;
}

class AllocationFailure : public ::testing::Test {
protected:
    // Runs scene(pDevice, pSprite, &hr) on a device and sprite of its own, made
    // inside the run; then clears, draws nothing more, and presents.
    template <typename Scene>
    static Outcome Run(Scene scene)
    {
        Outcome outcome;
        auto step = [&](HRESULT hr) {
            if (FAILED(hr) && outcome.hr == D3D_OK)
                outcome.hr = hr;
            return SUCCEEDED(hr);
        };
        try {
            IDirect3D9* pD3D = Direct3DCreate9(D3D_SDK_VERSION);
            if (pD3D == nullptr) {
                outcome.hr = E_OUTOFMEMORY;
                return outcome;
            }
            D3DPRESENT_PARAMETERS pp = HeadlessPresentParams(160, 120);
            IDirect3DDevice9* pDevice = nullptr;
            ID3DXSprite* pSprite = nullptr;
            if (step(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &pDevice)) &&
                step(D3DXCreateSprite(pDevice, &pSprite)) &&
                step(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, BACKGROUND, 1.0f, 0)) &&
                step(pDevice->BeginScene())) {
                scene(pDevice, pSprite, step);
                pDevice->EndScene();
                if (step(pDevice->Present(nullptr, nullptr, NULL, nullptr)) && outcome.hr == D3D_OK) {
                    int nWidth = 0, nHeight = 0;
                    const std::uint32_t* pFrame = D9PresentedFrame(pDevice, &nWidth, &nHeight);
                    outcome.nFrameHash = Hash(pFrame, static_cast<std::size_t>(nWidth) * nHeight);
                }
            }
            if (pSprite)
                pSprite->Release();
            if (pDevice)
                pDevice->Release();
            pD3D->Release();
        } catch (...) {
            outcome.bThrew = true;
        }
        return outcome;
    }

    // Every run under a failing allocation ends cleanly, and one whose calls
    // all succeeded shows the frame that nothing failing shows.
    template <typename Scene>
    static void Sweep(Scene scene)
    {
        const Outcome reference = Run(scene);
        ASSERT_EQ(reference.hr, D3D_OK);
        ASSERT_NE(reference.nFrameHash, 0u);
        std::size_t nRuns = 0;
        auto check = [&](const Outcome& outcome, bool bFailed) {
            ++nRuns;
            ASSERT_FALSE(outcome.bThrew) << "allocation " << nRuns - 1 << " failed";
            EXPECT_TRUE(OkOrOutOfMemory(outcome.hr)) << std::hex << outcome.hr;
            if (!bFailed) {
                EXPECT_EQ(outcome.hr, D3D_OK);
            }
            if (outcome.hr == D3D_OK) {
                EXPECT_EQ(outcome.nFrameHash, reference.nFrameHash)
                    << "allocation " << nRuns - 1 << " failed unreported";
            }
        };
        SweepAllocationFailures([&] { return Run(scene); }, check);
        EXPECT_GT(nRuns, 1u) << "the scene allocated nothing to fail";
    }
};

// A translucent texture (its blend terms and spans are made on unlock) drawn
// among enough sprites that the batch's queue and the bands grow.
TEST_F(AllocationFailure, TexturesAndSpriteBatches)
{
    Sweep([](IDirect3DDevice9* pDevice, ID3DXSprite* pSprite, auto step) {
        IDirect3DTexture9* pTex = nullptr;
        if (!step(pDevice->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTex, nullptr)))
            return;
        D3DLOCKED_RECT locked;
        if (step(pTex->LockRect(0, &locked, nullptr, 0))) {
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 16; x++)
                    static_cast<std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                        static_cast<std::uint32_t>(x * 16) << 24 | 0xFF8000u | static_cast<std::uint32_t>(y * 30);
            step(pTex->UnlockRect(0));
        }
        if (step(pSprite->Begin(D3DXSPRITE_ALPHABLEND))) {
            for (int i = 0; i < 3000; i++) {
                const D3DXVECTOR3 pos(static_cast<float>(i * 7 % 150), static_cast<float>(i * 13 % 110), 0.0f);
                if (!step(pSprite->Draw(pTex, nullptr, nullptr, &pos, 0xFFFFFFFF)))
                    break;
            }
            step(pSprite->End());
        }
        pTex->Release();
    });
}

// Text in code page 949 through a font made in the run: its face, the
// decoded text and each glyph's cached coverage.
TEST_F(AllocationFailure, FontsAndText)
{
    PinTestFonts(std::filesystem::exists(TEST_FONTS_NANUM_DIR));
    Sweep([](IDirect3DDevice9* pDevice, ID3DXSprite* pSprite, auto step) {
        ID3DXFont* pFont = nullptr;
        if (!step(D3DXCreateFontA(pDevice, 12, 0, FW_BOLD, 0, FALSE, HANGUL_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "\xB5\xB8\xC0\xBD", &pFont)))
            return;
        if (step(pSprite->Begin(D3DXSPRITE_ALPHABLEND))) {
            RECT rect = {4, 4, 160, 120};
            // DrawText says nothing of failures but through what it draws: its
            // height, 0 when it could not lay the text out.
            const char szText[] = "Count > 3 < MAX = 19\n\xC0\xCC\xB9\xCC\xC1\xF6 \xC5\xA9\xB1\xE2";
            if (pFont->DrawTextA(pSprite, szText, -1, &rect, 0, 0xFFFF00FF) <= 0)
                step(E_OUTOFMEMORY);
            step(pSprite->End());
        }
        pFont->Release();
    });
}

// A picture file fitted to another size and keyed, as the program loads its
// lamp sheet.
TEST_F(AllocationFailure, TexturesFromFiles)
{
    const ScratchDir dir("alloc");
    ASSERT_TRUE(dir.Ok());
    const std::string sPath = dir.Path("sheet.png");
    std::vector<std::uint32_t> aTexels(40 * 20);
    for (std::size_t i = 0; i < aTexels.size(); i++)
        aTexels[i] = i % 7 == 0 ? 0xFFFF00FFu : 0xFF000000u | static_cast<std::uint32_t>(i * 0x030507u);
    ASSERT_TRUE(WritePng(sPath, 40, 20, aTexels));
    Sweep([&](IDirect3DDevice9* pDevice, ID3DXSprite* pSprite, auto step) {
        IDirect3DTexture9* pTex = nullptr;
        if (!step(D3DXCreateTextureFromFileExA(pDevice, sPath.c_str(), 46, 23, 1, 0, D3DFMT_A8R8G8B8,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0xFFFF00FF, nullptr,
                                               nullptr, &pTex)))
            return;
        if (step(pSprite->Begin(D3DXSPRITE_ALPHABLEND))) {
            step(pSprite->Draw(pTex, nullptr, nullptr, nullptr, 0xFFFFFFFF));
            step(pSprite->End());
        }
        pTex->Release();
    });
}

}  // namespace
