// Test helper: the present parameters of a test's device, shown in a window
// or, with none, kept off-screen to be read back.
#pragma once

#include <cstring>

#include <d3d9.h>

// One windowed back buffer of nWidth x nHeight, discarded at each present.
inline D3DPRESENT_PARAMETERS TestPresentParams(UINT nWidth, UINT nHeight, D3DFORMAT eFormat, HWND hWnd,
                                               UINT nInterval)
{
    D3DPRESENT_PARAMETERS pp;
    std::memset(&pp, 0, sizeof pp);
    pp.BackBufferWidth = nWidth;
    pp.BackBufferHeight = nHeight;
    pp.BackBufferFormat = eFormat;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = hWnd;
    pp.Windowed = TRUE;
    pp.PresentationInterval = nInterval;
    return pp;
}

inline D3DPRESENT_PARAMETERS HeadlessPresentParams(UINT nWidth, UINT nHeight)
{
    return TestPresentParams(nWidth, nHeight, D3DFMT_A8R8G8B8, NULL, D3DPRESENT_INTERVAL_DEFAULT);
}
