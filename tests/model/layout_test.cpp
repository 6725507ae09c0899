#include <gtest/gtest.h>

#include "layout.h"
#include "model_fixture.h"

namespace {

struct HitCase {
    int nX, nY;
    bool bHit;
    int nCol, nRow;
};

// Column and row are compared only when a hit was both expected and found, so the zeros in a
// miss's row are mere fillers.
void ExpectHits(int nCols, int nRows, std::initializer_list<HitCase> cases)
{
    ResetModel(nCols, nRows);
    for (const HitCase& hc : cases) {
        // No case expects -99, so a hit that leaves an output unwritten shows up as a mismatch.
        int nCol = -99, nRow = -99;
        const bool bHit = HitTestLamp(hc.nX, hc.nY, &nCol, &nRow);
        EXPECT_EQ(bHit, hc.bHit) << "board " << nCols << "x" << nRows << " at " << hc.nX << "," << hc.nY;
        if (bHit && hc.bHit) {
            EXPECT_EQ(nCol, hc.nCol) << "at " << hc.nX << "," << hc.nY;
            EXPECT_EQ(nRow, hc.nRow) << "at " << hc.nX << "," << hc.nY;
        }
    }
}

}  // namespace

TEST(HitTest, SmallestBoardBordersAndGaps)
{
    // A row a case, as the table reads.
    // clang-format off
    ExpectHits(10, 5, {
        {199, 180, false, 0, 0},
        {200, 179, false, 0, 0},
        {200, 180, true, 0, 0},
        {223, 203, true, 0, 0},  // gap pixel of lamp (0, 0)
        {224, 204, true, 1, 1},
        {440, 250, true, 10, 2},  // one past the last column
        {440, 300, true, 10, 5},
        {441, 300, false, 0, 0},
        {440, 301, false, 0, 0},
        {0, 0, false, 0, 0},
        {65535, 65535, false, 0, 0},
    });
    // clang-format on
}

TEST(HitTest, LargestBoardBordersAndGaps)
{
    // A row a case, as the table reads.
    // clang-format off
    ExpectHits(20, 10, {
        {79, 120, false, 0, 0},
        {80, 119, false, 0, 0},
        {80, 120, true, 0, 0},
        {103, 143, true, 0, 0},
        {104, 144, true, 1, 1},
        {559, 359, true, 19, 9},
        {560, 360, true, 20, 10},
        {560, 200, true, 20, 3},
        {561, 200, false, 0, 0},
        {300, 361, false, 0, 0},
    });
    // clang-format on
}

TEST(HitTest, OnePastTheEdgeIsAClippedMove)
{
    ResetModel(10, 5);
    int nCol = 0, nRow = 0;
    ASSERT_TRUE(HitTestLamp(440, 250, &nCol, &nRow));
    // The block around (10, 2) covers columns 9 to 11 and rows 1 to 3, of which only column 9 is
    // on the board.
    ToggleBlock(nCol, nRow);
    EXPECT_EQ(LitLamps(), 3);
    EXPECT_TRUE(g_anLamp[9][1] && g_anLamp[9][2] && g_anLamp[9][3]);

    // Dark again, so that the count below is this move's alone: of the block around (10, 5) only
    // lamp (9, 4) is on the board.
    ResetModel(10, 5);
    ASSERT_TRUE(HitTestLamp(440, 300, &nCol, &nRow));
    ToggleBlock(nCol, nRow);
    EXPECT_EQ(LitLamps(), 1);
    EXPECT_EQ(g_anLamp[9][4], 1);
}

TEST(Layout, KnownPositions)
{
    struct PosCase {
        int nCols, nRows, nCol, nRow, nX, nY;
    };
    const PosCase cases[] = {
        {10, 5, 0, 0, 200, 180},   {10, 5, 9, 4, 416, 276}, {20, 10, 0, 0, 80, 120},
        {20, 10, 19, 9, 536, 336}, {11, 7, 0, 0, 188, 156},
    };
    for (const PosCase& pc : cases) {
        ResetModel(pc.nCols, pc.nRows);
        int nX = 0, nY = 0;
        LampPosition(pc.nCol, pc.nRow, &nX, &nY);
        EXPECT_EQ(nX, pc.nX) << pc.nCols << "x" << pc.nRows << " lamp " << pc.nCol << "," << pc.nRow;
        EXPECT_EQ(nY, pc.nY) << pc.nCols << "x" << pc.nRows << " lamp " << pc.nCol << "," << pc.nRow;
    }
}

// For every board size, each pixel of a lamp's pitch square, gap included, hits that lamp,
// and the boards keep clear of the count line (top 380) and the hints (top 400).
TEST(Layout, EveryPitchSquareHitsBackToItsLamp)
{
    for (int nCols = 10; nCols <= 20; nCols++)
        for (int nRows = 5; nRows <= 10; nRows++) {
            ResetModel(nCols, nRows);
            for (int c = 0; c < nCols; c++)
                for (int r = 0; r < nRows; r++) {
                    int nX = 0, nY = 0;
                    LampPosition(c, r, &nX, &nY);
                    for (int dx : {0, 11, 22, 23})
                        for (int dy : {0, 11, 22, 23}) {
                            int nCol = -1, nRow = -1;
                            ASSERT_TRUE(HitTestLamp(nX + dx, nY + dy, &nCol, &nRow));
                            ASSERT_EQ(nCol, c);
                            ASSERT_EQ(nRow, r);
                        }
                    ASSERT_LT(nY + LAMP_SIZE - 1, 380);
                }
            // Centred in the 640 x 480 back buffer: as much room left of the
            // grid of squares as right of it, above as below.
            int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
            LampPosition(0, 0, &nLeft, &nTop);
            LampPosition(nCols - 1, nRows - 1, &nRight, &nBottom);
            // On 10 x 5 the last lamp starts at x 416, and 640 - (416 + 24) = 200 is the first
            // lamp's x.
            EXPECT_EQ(nLeft, 640 - (nRight + 24)) << nCols << "x" << nRows;
            EXPECT_EQ(nTop, 480 - (nBottom + 24)) << nCols << "x" << nRows;
        }
}
