// Test helper: a texture's texels read back through LockRect, row after row
// without padding.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <d3d9.h>

inline std::vector<std::uint32_t> ReadTexels(IDirect3DTexture9* pTex, int* pnWidth = nullptr, int* pnHeight = nullptr)
{
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (pTex->GetLevelDesc(0, &desc) != D3D_OK || pTex->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        desc.Width = desc.Height = 0;
    std::vector<std::uint32_t> a(static_cast<std::size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; y++)
        std::memcpy(a.data() + y * desc.Width, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    if (desc.Height != 0)
        pTex->UnlockRect(0);
    if (pnWidth != nullptr)
        *pnWidth = static_cast<int>(desc.Width);
    if (pnHeight != nullptr)
        *pnHeight = static_cast<int>(desc.Height);
    return a;
}
