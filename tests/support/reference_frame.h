// The frame the game should show for a board and a click count, composed in
// this process by the program's own graphics code on an off-screen device.
// Kept apart from the X harness: the program's headers and Xlib's do not mix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

struct FrameState {
    int nCols = 0;
    int nRows = 0;
    std::vector<int> anLamp;  // [col * nRows + row]
    std::vector<int> anMoveX;
    std::vector<int> anMoveY;
    int nCount = 0;
};

// The state of a board with these fields (xg::Board) and a count.
template <typename TBoard>
FrameState StateOf(const TBoard& board, int nCount)
{
    FrameState state;
    state.nCols = board.nCols;
    state.nRows = board.nRows;
    state.anLamp = board.anLamp;
    state.anMoveX = board.anMoveX;
    state.anMoveY = board.anMoveY;
    state.nCount = nCount;
    return state;
}

// 640 x 480 pixels, 0xFFRRGGBB, drawn with the pictures in sDir; false when
// the graphics could not be started.
bool ReferenceFrame(const std::string& sDir, const FrameState& state, std::vector<std::uint32_t>* pFrame);

// A 640 x 480 frame as the layer's own stretch shows it over a client area
// of nWidth x nHeight pixels.
std::vector<std::uint32_t> StretchedFrame(const std::vector<std::uint32_t>& aFrame, int nWidth, int nHeight);

}  // namespace bw
