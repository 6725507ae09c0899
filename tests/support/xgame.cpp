// Reading the game's screen: predicted boards, lamp and text checks.
#include "xgame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "board.h"
#include "layout.h"
#include "random.h"

namespace xg {

namespace {

constexpr std::uint32_t COLOR_KEY = 0xFFFF00FFu;
constexpr int BLUR = 2;  // sprite sampling and the present's stretch each reach one pixel

int Channel(std::uint32_t dwArgb, int i)
{
    return static_cast<int>((dwArgb >> (16 - 8 * i)) & 0xFF);
}

Board FromModel()
{
    Board board;
    board.nCols = g_nCols;
    board.nRows = g_nRows;
    board.nMoves = g_nMoves;
    for (int c = 0; c < g_nCols; c++)
        for (int r = 0; r < g_nRows; r++)
            board.anLamp.push_back(g_anLamp[c][r]);
    for (int k = 0; k < g_nMoves; k++) {
        board.anMoveX.push_back(g_anMoveX[k]);
        board.anMoveY.push_back(g_anMoveY[k]);
    }
    return board;
}

void ToModel(const Board& board)
{
    std::memset(g_anLamp, 0, sizeof g_anLamp);
    g_nCols = board.nCols;
    g_nRows = board.nRows;
    g_nMoves = board.nMoves;
    for (int c = 0; c < board.nCols; c++)
        for (int r = 0; r < board.nRows; r++)
            g_anLamp[c][r] = board.At(c, r);
}

enum class Texel { Opaque, Keyed, Other };

Texel Kind(std::uint32_t dwArgb)
{
    if (dwArgb == COLOR_KEY)
        return Texel::Keyed;
    return (dwArgb >> 24) == 0xFF ? Texel::Opaque : Texel::Other;
}

// One lamp picture against cell nState of the sheet; the first mismatch in *psWhy.
bool CheckCell(const Screen& screen, int nX0, int nY0, const xh::Image& sheet, int nState,
               const xh::Image& background, int nTolerance, std::string* psWhy)
{
    // The one-pixel gap around a picture shows the background like a keyed
    // texel; past it lies the next lamp, which this cell cannot judge.
    auto kindAt = [&](int u, int v) {
        if (u < -1 || v < -1 || u > CELL || v > CELL)
            return Texel::Other;
        if (u < 0 || v < 0 || u == CELL || v == CELL)
            return Texel::Keyed;
        return Kind(sheet.At(CELL * nState + u, v));
    };
    int nOpaque = 0, nKeyed = 0;
    for (int v = 0; v < CELL; v++) {
        for (int u = 0; u < CELL; u++) {
            const Texel kind = Kind(sheet.At(CELL * nState + u, v));
            if (kind == Texel::Other)
                continue;
            Range range;
            bool bUniform = true;
            for (int dv = -BLUR; dv <= BLUR && bUniform; dv++) {
                for (int du = -BLUR; du <= BLUR && bUniform; du++) {
                    bUniform = kindAt(u + du, v + dv) == kind;
                    if (bUniform)
                        range.Add(kind == Texel::Opaque ? sheet.At(CELL * nState + u + du, v + dv)
                                                        : background.At(nX0 + u + du, nY0 + v + dv));
                }
            }
            if (!bUniform)
                continue;
            const std::uint32_t dwShown = screen.At(nX0 + u, nY0 + v);
            if (!range.Holds(dwShown, nTolerance)) {
                char szWhy[160];
                std::snprintf(szWhy, sizeof szWhy, "texel (%d, %d) of cell %d, a %s texel, shows %s", u, v, nState,
                              kind == Texel::Opaque ? "lamp" : "keyed", Describe(dwShown).c_str());
                *psWhy = szWhy;
                return false;
            }
            (kind == Texel::Opaque ? nOpaque : nKeyed)++;
        }
    }
    if (nOpaque == 0 || nKeyed == 0) {
        *psWhy = "the sheet's cell has no opaque or no keyed area to judge";
        return false;
    }
    return true;
}

}  // namespace

Board ScrambledBoard(std::uint32_t nSeed)
{
    std::memset(g_anLamp, 0, sizeof g_anLamp);
    g_nMoves = 0;
    g_nCount = 0;
    RandSeed(nSeed);
    ScrambleBoard();
    return FromModel();
}

Board Toggled(const Board& board, int nCol, int nRow)
{
    ToModel(board);
    ToggleBlock(nCol, nRow);
    Board result = FromModel();
    result.anMoveX = board.anMoveX;
    result.anMoveY = board.anMoveY;
    return result;
}

void LampOrigin(const Board& board, int nCol, int nRow, int* pnX, int* pnY)
{
    const int nCols = g_nCols, nRows = g_nRows;
    g_nCols = board.nCols;
    g_nRows = board.nRows;
    LampPosition(nCol, nRow, pnX, pnY);
    g_nCols = nCols;
    g_nRows = nRows;
}

bool LoadGamePictures(const std::string& sAssetsDir, xh::Image* pSheet, xh::Image* pBackground, std::string* psWhy)
{
    return LoadPicture(sAssetsDir + "/lamp.png", pSheet, psWhy) &&
           LoadPicture(sAssetsDir + "/background.jpg", pBackground, psWhy);
}

bool CopyGamePictures(const std::string& sAssetsDir, const std::string& sDir, std::string* psWhy)
{
    for (const char* pszName : {"lamp.png", "background.jpg"}) {
        std::error_code ec;
        std::filesystem::copy_file(sAssetsDir + "/" + pszName, sDir + "/" + pszName, ec);
        if (ec) {
            *psWhy = std::string(pszName) + " cannot be copied into " + sDir + ": " + ec.message();
            return false;
        }
    }
    return true;
}

std::uint32_t Screen::At(int nX, int nY) const
{
    const int x = std::clamp(ClientX(nX), 0, m_client.width - 1);
    const int y = std::clamp(ClientY(nY), 0, m_client.height - 1);
    return m_client.At(x, y);
}

void Range::Add(std::uint32_t dwArgb)
{
    for (int i = 0; i < 3; i++) {
        anLo[i] = std::min(anLo[i], Channel(dwArgb, i));
        anHi[i] = std::max(anHi[i], Channel(dwArgb, i));
    }
}

bool Range::Holds(std::uint32_t dwArgb, int nTolerance) const
{
    for (int i = 0; i < 3; i++) {
        const int c = Channel(dwArgb, i);
        if (c < anLo[i] - nTolerance || c > anHi[i] + nTolerance)
            return false;
    }
    return true;
}

LampReport CheckLamps(const Screen& screen, const Board& board, const xh::Image& sheet, const xh::Image& background,
                      int nTolerance)
{
    LampReport report;
    for (int c = 0; c < board.nCols; c++) {
        for (int r = 0; r < board.nRows; r++) {
            int nX = 0, nY = 0;
            LampOrigin(board, c, r, &nX, &nY);
            std::string sWhy;
            if (CheckCell(screen, nX, nY, sheet, board.At(c, r), background, nTolerance, &sWhy)) {
                report.nChecked++;
            } else {
                char szHead[64];
                std::snprintf(szHead, sizeof szHead, "lamp (%d, %d), state %d: ", c, r, board.At(c, r));
                report.aErrors.push_back(szHead + sWhy);
            }
        }
    }
    return report;
}

bool WaitForBoard(const std::function<bool(xh::Image*)>& capture, const Board& board, const xh::Image& sheet,
                  const xh::Image& background, int nTolerance, std::chrono::milliseconds timeout,
                  LampReport* pReport)
{
    return xh::WaitFor(
        [&] {
            xh::Image client;
            if (!capture(&client))
                return false;
            *pReport = CheckLamps(Screen(client), board, sheet, background, nTolerance);
            return pReport->aErrors.empty() && pReport->nChecked == board.nCols * board.nRows;
        },
        timeout);
}

int ShownState(const Screen& screen, const Board& board, int nCol, int nRow, const xh::Image& sheet,
               const xh::Image& background, int nTolerance)
{
    int nX = 0, nY = 0;
    LampOrigin(board, nCol, nRow, &nX, &nY);
    std::string sWhy;
    const bool bOff = CheckCell(screen, nX, nY, sheet, 0, background, nTolerance, &sWhy);
    const bool bOn = CheckCell(screen, nX, nY, sheet, 1, background, nTolerance, &sWhy);
    return bOff == bOn ? -1 : (bOn ? 1 : 0);
}

bool IsHintGreen(std::uint32_t dwArgb)
{
    const int r = Channel(dwArgb, 0), g = Channel(dwArgb, 1), b = Channel(dwArgb, 2);
    return g >= 150 && g - std::max(r, b) >= 100;
}

bool IsCountMagenta(std::uint32_t dwArgb)
{
    const int r = Channel(dwArgb, 0), g = Channel(dwArgb, 1), b = Channel(dwArgb, 2);
    return r >= 150 && b >= 150 && std::min(r, b) - g >= 100;
}

Extent FindColour(const Screen& screen, bool (*pfnIs)(std::uint32_t), int nLeft, int nTop, int nRight, int nBottom)
{
    Extent extent;
    for (int y = nTop; y < nBottom; y++) {
        for (int x = nLeft; x < nRight; x++) {
            if (!pfnIs(screen.At(x, y)))
                continue;
            if (extent.nPixels++ == 0) {
                extent.top = extent.bottom = y;
                extent.left = extent.right = x;
            }
            extent.top = std::min(extent.top, y);
            extent.bottom = std::max(extent.bottom, y);
            extent.left = std::min(extent.left, x);
            extent.right = std::max(extent.right, x);
        }
    }
    return extent;
}

std::string Describe(std::uint32_t dwArgb)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "#%06X", dwArgb & 0xFFFFFFu);
    return sz;
}

}  // namespace xg
