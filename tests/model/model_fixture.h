// Puts the model's globals back to their load-time values between tests.
#pragma once

#include <cstring>

#include "board.h"
#include "random.h"

inline void ResetModel(int nCols = 20, int nRows = 10)
{
    g_nSeed = 1;
    g_nCols = nCols;
    g_nRows = nRows;
    std::memset(g_anLamp, 0, sizeof g_anLamp);
    g_nMoves = 0;
    std::memset(g_anMoveX, 0, sizeof g_anMoveX);
    std::memset(g_anMoveY, 0, sizeof g_anMoveY);
    g_nCount = 0;
}

// Number of lamps in state 1, over the whole capacity.
inline int LitLamps()
{
    int n = 0;
    for (const auto& anColumn : g_anLamp)
        for (int v : anColumn)
            n += v;
    return n;
}

// True when every cell outside the board in use is 0.
inline bool OutsideBoardIsDark()
{
    for (int c = 0; c < BOARD_MAX; c++)
        for (int r = 0; r < BOARD_MAX; r++)
            if ((c >= g_nCols || r >= g_nRows) && g_anLamp[c][r] != 0)
                return false;
    return true;
}
