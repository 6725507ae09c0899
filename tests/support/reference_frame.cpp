// The program's frame for a given state, composed off-screen.
#include "reference_frame.h"

#include <cstring>
#include <filesystem>

#include "board.h"
#include "d9_offscreen.h"
#include "d9_stretch.h"
#include "graphics.h"

HWND g_hWnd = NULL;  // no window: the device presents into memory

namespace bw {

bool ReferenceFrame(const std::string& sDir, const FrameState& state, std::vector<std::uint32_t>* pFrame)
{
    const std::filesystem::path pathOldDir = std::filesystem::current_path();
    std::filesystem::current_path(sDir);
    InitD3D();  // seeds and scrambles a board of its own, replaced below
    std::filesystem::current_path(pathOldDir);
    if (g_pd3dDevice == nullptr) {
        Cleanup();
        return false;
    }
    std::memset(g_anLamp, 0, sizeof g_anLamp);
    g_nCols = state.nCols;
    g_nRows = state.nRows;
    for (int c = 0; c < state.nCols; c++)
        for (int r = 0; r < state.nRows; r++)
            g_anLamp[c][r] = state.anLamp[static_cast<std::size_t>(c * state.nRows + r)];
    g_nMoves = static_cast<int>(state.anMoveX.size());
    for (int k = 0; k < g_nMoves; k++) {
        g_anMoveX[k] = state.anMoveX[static_cast<std::size_t>(k)];
        g_anMoveY[k] = state.anMoveY[static_cast<std::size_t>(k)];
    }
    g_nCount = state.nCount;
    Render();
    int nWidth = 0, nHeight = 0;
    const std::uint32_t* pPixels = D9PresentedFrame(g_pd3dDevice, &nWidth, &nHeight);
    if (pPixels != nullptr)
        pFrame->assign(pPixels, pPixels + static_cast<std::size_t>(nWidth) * nHeight);
    Cleanup();
    return pPixels != nullptr && nWidth == 640 && nHeight == 480;
}

std::vector<std::uint32_t> StretchedFrame(const std::vector<std::uint32_t>& aFrame, int nWidth, int nHeight)
{
    std::vector<std::uint32_t> aShown(static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight));
    D9Stretch().Run(aFrame.data(), 640, 480, 640, aShown.data(), nWidth, nHeight, nWidth, 0, nHeight);
    return aShown;
}

}  // namespace bw
