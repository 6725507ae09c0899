#include "layout.h"

#include "board.h"

void LampPosition(int nCol, int nRow, int* pnX, int* pnY)
{
    *pnX = BOARD_CENTER_X - LAMP_PITCH / 2 * g_nCols + LAMP_PITCH * nCol;
    *pnY = BOARD_CENTER_Y - LAMP_PITCH / 2 * g_nRows + LAMP_PITCH * nRow;
}

bool HitTestLamp(int nX, int nY, int* pnCol, int* pnRow)
{
    const int nLeft = BOARD_CENTER_X - LAMP_PITCH / 2 * g_nCols;
    const int nTop = BOARD_CENTER_Y - LAMP_PITCH / 2 * g_nRows;
    if (nX < nLeft || nX > nLeft + LAMP_PITCH * g_nCols || nY < nTop || nY > nTop + LAMP_PITCH * g_nRows)
        return false;
    *pnCol = (nX - nLeft) / LAMP_PITCH;
    *pnRow = (nY - nTop) / LAMP_PITCH;
    return true;
}
