// Load-time values, checked in a process of their own before anything runs.
#include <gtest/gtest.h>

#include "board.h"
#include "random.h"

TEST(LoadState, GlobalsStartAsDocumented)
{
    EXPECT_EQ(g_nSeed, 1u);
    EXPECT_EQ(g_nCols, 20);
    EXPECT_EQ(g_nRows, 10);
    EXPECT_EQ(g_nMoves, 0);
    EXPECT_EQ(g_nCount, 0);
    for (int c = 0; c < BOARD_MAX; c++)
        for (int r = 0; r < BOARD_MAX; r++)
            ASSERT_EQ(g_anLamp[c][r], 0) << c << "," << r;
    for (int k = 0; k < MOVES_MAX; k++) {
        ASSERT_EQ(g_anMoveX[k], 0);
        ASSERT_EQ(g_anMoveY[k], 0);
    }
}
