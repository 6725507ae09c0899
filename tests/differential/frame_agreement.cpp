#include <gtest/gtest.h>  // before Xlib's headers, whose macros clash with its names

#include "frame_agreement.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int TOLERANCE = FRAME_TOLERANCE;
constexpr int DIFFERENCE = 24;  // between the builds, where the pictures are smooth
constexpr int TEXT_TOP = 374;   // rows holding the count line and the hints
constexpr int TEXT_BOTTOM = 424;

bool InBoard(const xg::Board& board, int nX, int nY, int nMargin)
{
    int nLeft = 0, nTop = 0;
    xg::LampOrigin(board, 0, 0, &nLeft, &nTop);
    return nX >= nLeft - nMargin && nX < nLeft + xg::PITCH * board.nCols + nMargin && nY >= nTop - nMargin &&
           nY < nTop + xg::PITCH * board.nRows + nMargin;
}

}  // namespace

void ExpectSameFrame(const Capture& a, const Capture& b, const xg::Board& board, const xh::Image& sheet,
                     const xh::Image& background)
{
    // Every lamp shows its cell of the sheet.
    for (int c = 0; c < board.nCols; c++) {
        for (int r = 0; r < board.nRows; r++) {
            EXPECT_EQ(xg::ShownState(*a.pScreen, board, c, r, sheet, background, TOLERANCE), board.At(c, r));
            EXPECT_EQ(xg::ShownState(*b.pScreen, board, c, r, sheet, background, TOLERANCE), board.At(c, r));
        }
    }

    // The background, away from the board and the texts: both builds within the
    // picture's local colour range, and close to each other where it is smooth.
    int nOutside = 0, nApart = 0;
    std::string sFirst;
    for (int y = 1; y < xg::BB_HEIGHT - 1; y++) {
        for (int x = 1; x < xg::BB_WIDTH - 1; x++) {
            if (InBoard(board, x, y, 3) || (y >= TEXT_TOP && y < TEXT_BOTTOM))
                continue;
            xg::Range range;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    range.Add(background.At(x + dx, y + dy));
            const std::uint32_t dwA = a.pScreen->At(x, y), dwB = b.pScreen->At(x, y);
            const bool bOutside = !range.Holds(dwA, TOLERANCE) || !range.Holds(dwB, TOLERANCE);
            xg::Range pair;
            pair.Add(dwA);
            pair.Add(dwB);
            bool bApart = false;
            for (int i = 0; i < 3; i++)
                bApart = bApart || pair.anHi[i] - pair.anLo[i] > DIFFERENCE + (range.anHi[i] - range.anLo[i]);
            if ((bOutside || bApart) && sFirst.empty()) {
                char szFirst[128];
                std::snprintf(szFirst, sizeof szFirst, "(%d, %d): %s %s, %s %s, picture %s", x, y, a.pszBuild,
                              xg::Describe(dwA).c_str(), b.pszBuild, xg::Describe(dwB).c_str(),
                              xg::Describe(background.At(x, y)).c_str());
                sFirst = szFirst;
            }
            nOutside += bOutside;
            nApart += bApart;
        }
    }
    EXPECT_EQ(nOutside, 0) << "background pixels off the picture, first " << sFirst;
    EXPECT_EQ(nApart, 0) << "background pixels the builds disagree on, first " << sFirst;

    // The count line: magenta in the same rows, starting at the same column.
    const xg::Extent countA = xg::FindColour(*a.pScreen, xg::IsCountMagenta, 0, TEXT_TOP, xg::BB_WIDTH, TEXT_BOTTOM);
    const xg::Extent countB = xg::FindColour(*b.pScreen, xg::IsCountMagenta, 0, TEXT_TOP, xg::BB_WIDTH, TEXT_BOTTOM);
    ASSERT_FALSE(countA.Empty()) << a.pszBuild << ": no magenta count line";
    ASSERT_FALSE(countB.Empty()) << b.pszBuild << ": no magenta count line";
    EXPECT_NEAR(countA.top, countB.top, 3);
    EXPECT_NEAR(countA.bottom, countB.bottom, 3);
    EXPECT_NEAR(countA.left, countB.left, 3);

    // The hints: green in the same rows, and each hint starting in the same place.
    const xg::Extent hintsA = xg::FindColour(*a.pScreen, xg::IsHintGreen, 0, TEXT_TOP, xg::BB_WIDTH, TEXT_BOTTOM);
    const xg::Extent hintsB = xg::FindColour(*b.pScreen, xg::IsHintGreen, 0, TEXT_TOP, xg::BB_WIDTH, TEXT_BOTTOM);
    ASSERT_FALSE(hintsA.Empty()) << a.pszBuild << ": no green hints";
    ASSERT_FALSE(hintsB.Empty()) << b.pszBuild << ": no green hints";
    EXPECT_NEAR(hintsA.top, hintsB.top, 3);
    EXPECT_NEAR(hintsA.bottom, hintsB.bottom, 3);
    EXPECT_GT(hintsA.top, countA.bottom);
    EXPECT_GT(hintsB.top, countB.bottom);
    for (int k = 0; k < board.nMoves && 40 * k < xg::BB_WIDTH; k++) {
        const int nRight = std::min(40 * k + 40, xg::BB_WIDTH);
        const xg::Extent hintA = xg::FindColour(*a.pScreen, xg::IsHintGreen, 40 * k, TEXT_TOP, nRight, TEXT_BOTTOM);
        const xg::Extent hintB = xg::FindColour(*b.pScreen, xg::IsHintGreen, 40 * k, TEXT_TOP, nRight, TEXT_BOTTOM);
        ASSERT_FALSE(hintA.Empty() || hintB.Empty())
            << "hint " << k << " missing in " << (hintA.Empty() ? a.pszBuild : b.pszBuild);
        EXPECT_NEAR(hintA.left, hintB.left, 3) << "hint " << k;
    }
    // Neither build draws text colours anywhere else.
    for (const xg::Screen* pScreen : {a.pScreen, b.pScreen}) {
        EXPECT_TRUE(xg::FindColour(*pScreen, xg::IsHintGreen, 0, 0, xg::BB_WIDTH, TEXT_TOP).Empty());
        EXPECT_TRUE(xg::FindColour(*pScreen, xg::IsCountMagenta, 0, 0, xg::BB_WIDTH, TEXT_TOP).Empty());
        EXPECT_TRUE(xg::FindColour(*pScreen, xg::IsHintGreen, 0, TEXT_BOTTOM, xg::BB_WIDTH, xg::BB_HEIGHT).Empty());
    }
}
