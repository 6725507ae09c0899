// The whole path from a picture file to a texture, as the game loads its two:
// the file read through the file system, decoded, keyed and fitted to a
// requested size. The first bytes choose the size, the key and the format;
// the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <d3d9.h>
#include <d3dx9.h>

#include "headless.h"

namespace {

IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* s_pDevice = [] {
        IDirect3D9* pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = HeadlessPresentParams(640, 480);
        IDirect3DDevice9* pDevice = nullptr;
        if (pD3D == nullptr || pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL,
                                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &pDevice) != D3D_OK)
            std::abort();
        return pDevice;
    }();
    return s_pDevice;
}

// One file in memory, rewritten for every input, opened by name as any file.
int File(char* pszPath, std::size_t nPath)
{
    static const int s_fd = memfd_create("picture", MFD_CLOEXEC);
    if (s_fd < 0)
        std::abort();
    std::snprintf(pszPath, nPath, "/proc/self/fd/%d", s_fd);
    return s_fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 4)
        return 0;
    // Sizes up to 256 a side, among them the game's 46 x 23 and 640 x 480 halved.
    const UINT nWidth = 1u + pData[0], nHeight = 1u + pData[1];
    static const D3DCOLOR s_adwKeys[] = {0, 0xFFFF00FF, 0xFF000000, 0xFFFFFFFF};
    const D3DCOLOR dwKey = s_adwKeys[pData[2] & 3];
    static const D3DFORMAT s_aeFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8};
    const D3DFORMAT eFormat = s_aeFormats[pData[3] & 3];

    char szPath[64];
    const int fd = File(szPath, sizeof szPath);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pData + 4, nSize - 4, 0) != static_cast<ssize_t>(nSize - 4))
        std::abort();

    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* pTex = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileExA(Device(), szPath, nWidth, nHeight, 1, 0, eFormat, D3DPOOL_MANAGED,
                                                    D3DX_DEFAULT, D3DX_DEFAULT, dwKey, &info, nullptr, &pTex);
    if (SUCCEEDED(hr) != (pTex != nullptr))
        std::abort();
    if (pTex != nullptr) {
        D3DSURFACE_DESC desc;
        if (pTex->GetLevelDesc(0, &desc) != D3D_OK || desc.Width != nWidth || desc.Height != nHeight ||
            info.Width == 0 || info.Height == 0)
            std::abort();
        pTex->Release();
    }
    return 0;
}
