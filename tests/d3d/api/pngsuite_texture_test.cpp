// The PNG conformance suite through D3DXCreateTextureFromFileExA at each
// file's own size: every valid file becomes its reference texels, every
// broken one an error and no texture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "d3d_api_fixture.h"
#include "skip.h"
#include "texels.h"

namespace {

namespace fs = std::filesystem;

const fs::path SUITE_DIR = BW_PNGSUITE_DIR;

// The reference files are one flat JSON array of integers.
std::optional<std::vector<int>> ReadFlatJsonArray(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string sText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int> aValues;
    bool bOpen = false, bInNumber = false;
    int nValue = 0;
    for (const char ch : sText) {
        if (ch >= '0' && ch <= '9') {
            if (!bOpen)
                return std::nullopt;
            nValue = (bInNumber ? nValue * 10 : 0) + (ch - '0');
            bInNumber = true;
            continue;
        }
        if (bInNumber)
            aValues.push_back(nValue);
        bInNumber = false;
        if (ch == '[')
            bOpen = true;
        else if (ch == ']')
            return aValues;
        else if (ch != ',' && ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t')
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<fs::path> SuiteFiles(bool bBroken)
{
    std::vector<fs::path> aFiles;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(SUITE_DIR / "png", ec))
        if (entry.path().extension() == ".png" && (entry.path().filename().string()[0] == 'x') == bBroken)
            aFiles.push_back(entry.path());
    std::sort(aFiles.begin(), aFiles.end());
    return aFiles;
}

// Files Wine's d3dx9 does not read as D3DX does, and why; null for the rest.
// Its loader refuses grey below 8 bits, 2-bit palettes and 16-bit channels
// (D3DXERR_INVALIDDATA), misreads 1- and 4-bit palettes, and takes a header
// whose checksum is wrong.
const char* WineDiffers(const std::string& sStem)
{
    if (!UnderWine())
        return nullptr;
    if (sStem.ends_with("16"))
        return "16-bit channels refused";
    if (sStem.ends_with("0g01") || sStem.ends_with("0g02") || sStem.ends_with("0g04"))
        return "grey below 8 bits refused";
    if (sStem.ends_with("3p02"))
        return "2-bit palette refused";
    if (sStem.ends_with("3p01") || sStem.ends_with("3p04"))
        return "1- and 4-bit palettes misread";
    if (sStem == "xhdn0g08")
        return "a header with a bad checksum taken";
    return nullptr;
}

// Under Wine, says once how many files a test left out.
void ReportLeftOut(int nLeftOut)
{
    if (nLeftOut > 0)
        std::printf("under Wine, %d files left out where its d3dx9 reads PNGs otherwise (see WineDiffers)\n", nLeftOut);
}

using PngSuiteTexture = D3DApiTest;

TEST_F(PngSuiteTexture, ValidFilesBecomeTheirReferenceTexels)
{
    const std::vector<fs::path> aFiles = SuiteFiles(false);
    ASSERT_GT(aFiles.size(), 100u);
    int nLeftOut = 0;
    for (const fs::path& path : aFiles) {
        SCOPED_TRACE(path.filename().string());
        const std::string sStem = path.stem().string();
        if (WineDiffers(sStem) != nullptr) {
            nLeftOut++;
            continue;
        }
        // 16-bit files: the 8-bit reduction where one is given, else the
        // 16-bit values reduced here; either may round the other way.
        const bool b16 = sStem.ends_with("16");
        fs::path ref = SUITE_DIR / "json" / (sStem + "_to8.json");
        const bool bReduce = b16 && !fs::exists(ref);
        if (!b16 || bReduce)
            ref = SUITE_DIR / "json" / (sStem + ".json");
        const int nTolerance = b16 ? 1 : 0;
        std::optional<std::vector<int>> aRef = ReadFlatJsonArray(ref);
        ASSERT_TRUE(aRef.has_value()) << "unreadable reference " << ref;
        if (bReduce)
            for (int& n : *aRef)
                n = (n * 255 + 32767) / 65535;

        D3DXIMAGE_INFO info{};
        IDirect3DTexture9* pTex = nullptr;
        const HRESULT hr = D3DXCreateTextureFromFileExA(m_pDevice, path.string().c_str(), D3DX_DEFAULT_NONPOW2,
                                                        D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                        D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &pTex);
        EXPECT_EQ(hr, D3D_OK);
        if (FAILED(hr))
            continue;
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
        int nWidth = 0, nHeight = 0;
        const std::vector<std::uint32_t> aTexels = ReadTexels(pTex, &nWidth, &nHeight);
        pTex->Release();
        EXPECT_EQ(static_cast<UINT>(nWidth), info.Width);
        EXPECT_EQ(static_cast<UINT>(nHeight), info.Height);
        ASSERT_EQ(aRef->size(), aTexels.size() * 4) << nWidth << " x " << nHeight;

        // Report the first mismatching texel only; one bad file must not flood the log.
        for (std::size_t i = 0; i < aTexels.size(); ++i) {
            const std::uint32_t dw = aTexels[i];
            const int anGot[4] = {int(dw >> 16 & 0xFF), int(dw >> 8 & 0xFF), int(dw & 0xFF), int(dw >> 24)};
            bool bSame = true;
            for (int c = 0; c < 4; ++c)
                bSame = bSame && std::abs(anGot[c] - (*aRef)[i * 4 + c]) <= nTolerance;
            if (!bSame) {
                ADD_FAILURE() << "texel " << i % nWidth << "," << i / nWidth << ": got RGBA " << anGot[0] << " "
                              << anGot[1] << " " << anGot[2] << " " << anGot[3] << ", want " << (*aRef)[i * 4] << " "
                              << (*aRef)[i * 4 + 1] << " " << (*aRef)[i * 4 + 2] << " " << (*aRef)[i * 4 + 3];
                break;
            }
        }
    }
    ReportLeftOut(nLeftOut);
}

TEST_F(PngSuiteTexture, BrokenFilesAreAnErrorAndNoTexture)
{
    const std::vector<fs::path> aFiles = SuiteFiles(true);
    ASSERT_FALSE(aFiles.empty());
    int nLeftOut = 0;
    for (const fs::path& path : aFiles) {
        SCOPED_TRACE(path.filename().string());
        if (WineDiffers(path.stem().string()) != nullptr) {
            nLeftOut++;
            continue;
        }
        IDirect3DTexture9* pTex = reinterpret_cast<IDirect3DTexture9*>(0x1);
        EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileExA(m_pDevice, path.string().c_str(), D3DX_DEFAULT_NONPOW2,
                                                        D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                        D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &pTex)));
        EXPECT_EQ(pTex, nullptr);
        if (pTex != nullptr && pTex != reinterpret_cast<IDirect3DTexture9*>(0x1))
            pTex->Release();
    }
    ReportLeftOut(nLeftOut);
}

// What cannot be read is D3DXERR_INVALIDDATA, what cannot be asked
// D3DERR_INVALIDCALL; either way no texture comes back, and nothing holds
// the device.
TEST_F(PngSuiteTexture, FailuresAreErrorsAndLeaveTheTextureNull)
{
    const std::string sPng = (SUITE_DIR / "png" / "basn6a08.png").string();
    const std::string sMissing = (SUITE_DIR / "png" / "missing.png").string();
    const std::string sText = (SUITE_DIR / "README.md").string();
    const std::string sFolder = (SUITE_DIR / "png").string();
    const struct {
        const char* pszName;
        IDirect3DDevice9* pDevice;
        const char* pszFile;
        HRESULT hrWant;
    } aCases[] = {
        {"missing file", m_pDevice, sMissing.c_str(), D3DXERR_INVALIDDATA},
        {"not an image", m_pDevice, sText.c_str(), D3DXERR_INVALIDDATA},
        {"a folder", m_pDevice, sFolder.c_str(), D3DXERR_INVALIDDATA},
        {"no device", nullptr, sPng.c_str(), D3DERR_INVALIDCALL},
        {"no file name", m_pDevice, nullptr, D3DERR_INVALIDCALL},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // Wine's d3dx9 leaves the pointer as it was here, ours clears it
        // (file_texture_test.cpp); the documentation says neither.
        IDirect3DTexture9* pTex = nullptr;
        D3DXIMAGE_INFO info{};
        EXPECT_EQ(D3DXCreateTextureFromFileExA(c.pDevice, c.pszFile, 32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                               D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &pTex),
                  c.hrWant);
        EXPECT_EQ(pTex, nullptr);
    }
    EXPECT_EQ(D3DXCreateTextureFromFileExA(m_pDevice, sPng.c_str(), 32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->AddRef(), 3u);  // the fixture, its sprite, this call
    m_pDevice->Release();
}

}  // namespace
