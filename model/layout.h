// Where the board sits in the 640 x 480 back buffer, and which lamp lies under a pixel.
#pragma once

constexpr int BOARD_CENTER_X = 320;
constexpr int BOARD_CENTER_Y = 240;
constexpr int LAMP_PITCH = 24;  // left edge to left edge; leaves a one-pixel gap
constexpr int LAMP_SIZE = 23;   // a lamp picture and one sprite-sheet cell

// Top-left pixel of the picture of lamp (nCol, nRow).
void LampPosition(int nCol, int nRow, int* pnX, int* pnY);

// True with the move's centre when (nX, nY) lies on the board. The upper bounds
// are inclusive, so the pixel just past the last column or row is a hit whose
// centre lies one place off the board.
bool HitTestLamp(int nX, int nY, int* pnCol, int* pnRow);
