// Test helper: the present parameters of a device with no window, whose
// frames are kept off-screen to be read back.
#pragma once

#include <cstring>

#include <d3d9.h>

inline D3DPRESENT_PARAMETERS HeadlessPresentParams(UINT nWidth, UINT nHeight)
{
    D3DPRESENT_PARAMETERS pp;
    std::memset(&pp, 0, sizeof pp);
    pp.BackBufferWidth = nWidth;
    pp.BackBufferHeight = nHeight;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return pp;
}
