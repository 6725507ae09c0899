// The lamp board, its recorded scramble and the click count.
#pragma once

constexpr int BOARD_MAX = 100;  // capacity per side; boards in use are at most 20 x 10
constexpr int MOVES_MAX = 100;  // capacity of the move list; scrambles use at most 19

extern int g_nCols;                         // columns in use
extern int g_nRows;                         // rows in use
extern int g_anLamp[BOARD_MAX][BOARD_MAX];  // [column][row], 0 off, 1 on
extern int g_nMoves;                        // scramble moves recorded
extern int g_anMoveX[MOVES_MAX];            // column of each scramble move
extern int g_anMoveY[MOVES_MAX];            // row of each scramble move
extern int g_nCount;                        // clicks since start-up or restart

void ToggleBlock(int nCol, int nRow);
void ScrambleBoard();
void RestartBoard();
