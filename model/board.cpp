#include "board.h"

#include "random.h"

int g_nCols = 20;
int g_nRows = 10;
int g_anLamp[BOARD_MAX][BOARD_MAX];
int g_nMoves = 0;
int g_anMoveX[MOVES_MAX];
int g_anMoveY[MOVES_MAX];
int g_nCount = 0;

void ToggleBlock(int nCol, int nRow)
{
    // The centre may lie off the board (the hit test reports one past the last
    // column or row); only the block's lamps on the board change. The neighbours
    // are walked in 64 bits so that any centre, INT_MAX included, is safe.
    for (long long c = nCol + 1LL; c >= nCol - 1LL; c--) {
        for (long long r = nRow + 1LL; r >= nRow - 1LL; r--) {
            if (c >= 0 && c < g_nCols && r >= 0 && r < g_nRows)
                g_anLamp[c][r] = g_anLamp[c][r] == 1 ? 0 : 1;
        }
    }
}

void ScrambleBoard()
{
    // The order of the draws fixes the board for a given seed.
    g_nCols = 10 + RandNext() % 11;
    g_nRows = 5 + RandNext() % 6;
    g_nMoves = 10 + RandNext() % 10;
    for (int k = 0; k < g_nMoves; k++) {
        g_anMoveX[k] = RandNext() % g_nCols;
        g_anMoveY[k] = RandNext() % g_nRows;
        ToggleBlock(g_anMoveX[k], g_anMoveY[k]);
    }
}

void RestartBoard()
{
    for (int c = 0; c < g_nCols; c++) {
        for (int r = 0; r < g_nRows; r++)
            g_anLamp[c][r] = 0;
    }
    g_nCount = 0;
    for (int k = 0; k < g_nMoves; k++)
        ToggleBlock(g_anMoveX[k], g_anMoveY[k]);
}
