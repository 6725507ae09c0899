#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "model_fixture.h"

namespace {

using Cell = std::pair<int, int>;

std::set<Cell> LitCells()
{
    std::set<Cell> cells;
    for (int c = 0; c < BOARD_MAX; c++)
        for (int r = 0; r < BOARD_MAX; r++)
            if (g_anLamp[c][r])
                cells.insert({c, r});
    return cells;
}

// Slow reference: a lamp's state is the parity of the moves whose block covers it.
int ReferenceLamp(const std::vector<Cell>& aMoves, int c, int r)
{
    int n = 0;
    for (auto [mc, mr] : aMoves)
        n += (c >= mc - 1 && c <= mc + 1 && r >= mr - 1 && r <= mr + 1);
    return n % 2;
}

const int SEED_ZERO_BOARD[5][10] = {
    {1, 1, 1, 1, 1, 1, 0, 0, 1, 0}, {0, 0, 1, 1, 1, 0, 0, 1, 0, 1}, {1, 1, 0, 1, 0, 1, 1, 1, 0, 1},
    {0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, {1, 1, 0, 1, 0, 1, 0, 1, 1, 0},
};

const Cell SEED_ZERO_MOVES[18] = {{7, 3}, {7, 0}, {1, 2}, {0, 1}, {2, 4}, {8, 2}, {5, 3}, {3, 2}, {1, 1},
                                  {1, 0}, {1, 1}, {1, 1}, {2, 4}, {1, 4}, {3, 0}, {6, 1}, {4, 2}, {3, 3}};

void ExpectSeedZeroBoard()
{
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 10; c++)
            EXPECT_EQ(g_anLamp[c][r], SEED_ZERO_BOARD[r][c]) << "column " << c << ", row " << r;
    EXPECT_TRUE(OutsideBoardIsDark());
}

}  // namespace

TEST(Scramble, SeedZeroGivesTheKnownBoard)
{
    ResetModel();
    RandSeed(0);
    ScrambleBoard();
    EXPECT_EQ(g_nCols, 10);
    EXPECT_EQ(g_nRows, 5);
    ASSERT_EQ(g_nMoves, 18);
    for (int k = 0; k < 18; k++) {
        EXPECT_EQ(g_anMoveX[k], SEED_ZERO_MOVES[k].first) << "move " << k;
        EXPECT_EQ(g_anMoveY[k], SEED_ZERO_MOVES[k].second) << "move " << k;
    }
    for (int k = 18; k < MOVES_MAX; k++)
        ASSERT_TRUE(g_anMoveX[k] == 0 && g_anMoveY[k] == 0) << "move " << k;
    ExpectSeedZeroBoard();
    EXPECT_EQ(g_nSeed, 0x975FFADBu);  // 3 + 2 * 18 = 39 draws
    EXPECT_EQ(g_nCount, 0);
}

struct ToggleCase {
    int nCol, nRow;
    std::set<Cell> lit;
};

// 10 x 5 board: corners, edges, inner lamps, one past the edges, far off and extreme centres.
TEST(ToggleBlock, TogglesOnlyTheBlockOnTheBoard)
{
    const ToggleCase cases[] = {
        {0, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {9, 4, {{8, 3}, {8, 4}, {9, 3}, {9, 4}}},
        {9, 0, {{8, 0}, {8, 1}, {9, 0}, {9, 1}}},
        {0, 4, {{0, 3}, {0, 4}, {1, 3}, {1, 4}}},
        {5, 0, {{4, 0}, {4, 1}, {5, 0}, {5, 1}, {6, 0}, {6, 1}}},
        {0, 2, {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}}},
        {9, 2, {{8, 1}, {8, 2}, {8, 3}, {9, 1}, {9, 2}, {9, 3}}},
        {5, 4, {{4, 3}, {4, 4}, {5, 3}, {5, 4}, {6, 3}, {6, 4}}},
        {5, 2, {{4, 1}, {4, 2}, {4, 3}, {5, 1}, {5, 2}, {5, 3}, {6, 1}, {6, 2}, {6, 3}}},
        {10, 2, {{9, 1}, {9, 2}, {9, 3}}},
        {10, 0, {{9, 0}, {9, 1}}},
        {10, 5, {{9, 4}}},
        {-1, -1, {{0, 0}}},
        {11, 2, {}},
        {3, 6, {}},
        {-2, 0, {}},
        {0, -2, {}},
        {INT_MAX, INT_MAX, {}},
        {INT_MIN, INT_MIN, {}},
        {INT_MAX, 2, {}},
    };
    for (const ToggleCase& tc : cases) {
        ResetModel(10, 5);
        ToggleBlock(tc.nCol, tc.nRow);
        EXPECT_EQ(LitCells(), tc.lit) << "centre " << tc.nCol << "," << tc.nRow;
        ToggleBlock(tc.nCol, tc.nRow);
        EXPECT_EQ(LitLamps(), 0) << "a move twice must cancel, centre " << tc.nCol << "," << tc.nRow;
    }
}

TEST(ToggleBlock, RandomMovesMatchTheParityReference)
{
    std::mt19937 rng(12345);
    for (int nTrial = 0; nTrial < 200; nTrial++) {
        const int nCols = 10 + static_cast<int>(rng() % 11);
        const int nRows = 5 + static_cast<int>(rng() % 6);
        ResetModel(nCols, nRows);
        std::vector<Cell> aMoves;
        const int nMoves = static_cast<int>(rng() % 40);
        for (int k = 0; k < nMoves; k++) {
            // Centres from two off the board on each side, to cover every clipping case.
            aMoves.push_back({static_cast<int>(rng() % (nCols + 4)) - 2, static_cast<int>(rng() % (nRows + 4)) - 2});
            ToggleBlock(aMoves.back().first, aMoves.back().second);
        }
        for (int c = 0; c < BOARD_MAX; c++)
            for (int r = 0; r < BOARD_MAX; r++) {
                const bool bOn = c < nCols && r < nRows;
                ASSERT_EQ(g_anLamp[c][r], bOn ? ReferenceLamp(aMoves, c, r) : 0) << "trial " << nTrial;
            }
    }
}

TEST(Restart, RestoresTheScrambleAfterArbitraryClicks)
{
    ResetModel();
    RandSeed(0);
    ScrambleBoard();
    RestartBoard();  // right after start-up: nothing changes
    ExpectSeedZeroBoard();

    std::mt19937 rng(7);
    for (int nRound = 0; nRound < 20; nRound++) {
        for (int i = 0; i < 1 + nRound; i++) {
            ToggleBlock(static_cast<int>(rng() % 11), static_cast<int>(rng() % 6));
            g_nCount++;
        }
        RestartBoard();
        EXPECT_EQ(g_nCount, 0);
        EXPECT_EQ(g_nCols, 10);
        EXPECT_EQ(g_nRows, 5);
        EXPECT_EQ(g_nMoves, 18);
        for (int k = 0; k < 18; k++)
            ASSERT_EQ(std::make_pair(g_anMoveX[k], g_anMoveY[k]), SEED_ZERO_MOVES[k]);
        ExpectSeedZeroBoard();
    }
    EXPECT_EQ(g_nSeed, 0x975FFADBu) << "restart draws no random numbers";
}

TEST(Scramble, InvariantsHoldForManySeeds)
{
    std::mt19937 rng(99);
    std::vector<std::uint32_t> aSeeds = {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 1766016000u};
    for (int i = 0; i < 20000; i++)
        aSeeds.push_back(static_cast<std::uint32_t>(rng()));

    std::set<int> colsSeen, rowsSeen, movesSeen;
    for (std::uint32_t nSeed : aSeeds) {
        ResetModel();
        RandSeed(nSeed);
        ScrambleBoard();
        ASSERT_GE(g_nCols, 10);
        ASSERT_LE(g_nCols, 20);
        ASSERT_GE(g_nRows, 5);
        ASSERT_LE(g_nRows, 10);
        ASSERT_GE(g_nMoves, 10);
        ASSERT_LE(g_nMoves, 19);
        colsSeen.insert(g_nCols);
        rowsSeen.insert(g_nRows);
        movesSeen.insert(g_nMoves);

        std::vector<Cell> aMoves;
        for (int k = 0; k < g_nMoves; k++) {
            ASSERT_TRUE(g_anMoveX[k] >= 0 && g_anMoveX[k] < g_nCols) << "seed " << nSeed;
            ASSERT_TRUE(g_anMoveY[k] >= 0 && g_anMoveY[k] < g_nRows) << "seed " << nSeed;
            aMoves.push_back({g_anMoveX[k], g_anMoveY[k]});
        }
        for (int k = g_nMoves; k < MOVES_MAX; k++)
            ASSERT_TRUE(g_anMoveX[k] == 0 && g_anMoveY[k] == 0);
        ASSERT_TRUE(OutsideBoardIsDark()) << "seed " << nSeed;
        for (int c = 0; c < g_nCols; c++)
            for (int r = 0; r < g_nRows; r++)
                ASSERT_EQ(g_anLamp[c][r], ReferenceLamp(aMoves, c, r)) << "seed " << nSeed;

        // Exactly 3 + 2 * moves draws were made: the generator stands where a
        // fresh one from the same seed stands after that many.
        const std::uint32_t nAfter = g_nSeed;
        RandSeed(nSeed);
        for (int i = 0; i < 3 + 2 * g_nMoves; i++)
            RandNext();
        ASSERT_EQ(nAfter, g_nSeed) << "seed " << nSeed;

        // Replaying the recorded moves undoes the scramble: it is solvable by construction.
        for (int k = 0; k < g_nMoves; k++)
            ToggleBlock(g_anMoveX[k], g_anMoveY[k]);
        ASSERT_EQ(LitLamps(), 0) << "seed " << nSeed;
    }
    EXPECT_EQ(colsSeen.size(), 11u);
    EXPECT_EQ(rowsSeen.size(), 6u);
    EXPECT_EQ(movesSeen.size(), 10u);
}

TEST(Scramble, SameSeedSameBoard)
{
    ResetModel();
    RandSeed(1766016000u);
    ScrambleBoard();
    int anFirst[BOARD_MAX][BOARD_MAX];
    std::memcpy(anFirst, g_anLamp, sizeof anFirst);
    const int nCols = g_nCols, nRows = g_nRows, nMoves = g_nMoves;

    // A seed that differs by 2^32 seconds is the same seed once truncated.
    const long long llLater = 1766016000LL + (1LL << 32);
    ResetModel();
    RandSeed(static_cast<std::uint32_t>(llLater));
    ScrambleBoard();
    EXPECT_EQ(g_nCols, nCols);
    EXPECT_EQ(g_nRows, nRows);
    EXPECT_EQ(g_nMoves, nMoves);
    EXPECT_EQ(std::memcmp(anFirst, g_anLamp, sizeof anFirst), 0);
}
