// Reading the game's screen in a real window: the board a seed gives, the two
// pictures the game loads, and checks of a captured client area against them.
//
// A capture is read in back-buffer pixels: Present stretches the 640 x 480 back
// buffer over the whole client area, whatever size the frame leaves it, so a
// back-buffer pixel is looked up at the client pixel under its centre. Each build
// stretches with its own filter, so checks accept any value within the colour
// range of the source pixel's neighbourhood rather than one exact colour.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pictures.h"  // LoadPicture, for the pictures the checks compare with
#include "xharness.h"

namespace xg {

constexpr int BB_WIDTH = 640;
constexpr int BB_HEIGHT = 480;
constexpr int CELL = 23;    // one lamp picture
constexpr int PITCH = 24;

struct Board {
    int nCols = 0;
    int nRows = 0;
    int nMoves = 0;
    std::vector<int> anLamp;   // [col * nRows + row]
    std::vector<int> anMoveX;
    std::vector<int> anMoveY;
    int At(int nCol, int nRow) const { return anLamp[static_cast<std::size_t>(nCol * nRows + nRow)]; }
};

// The board the game sets up for this seed, from the model itself.
Board ScrambledBoard(std::uint32_t nSeed);
// The board after a left press on lamp (nCol, nRow).
Board Toggled(const Board& board, int nCol, int nRow);
// Top-left back-buffer pixel of a lamp, and the middle of its picture.
void LampOrigin(const Board& board, int nCol, int nRow, int* pnX, int* pnY);

// The game's two pictures (lamp.png, background.jpg) read from sAssetsDir,
// for the checks; false, with the reason in *psWhy, when one cannot be read.
bool LoadGamePictures(const std::string& sAssetsDir, xh::Image* pSheet, xh::Image* pBackground, std::string* psWhy);
// The same files copied into sDir, where the game starts and finds them.
bool CopyGamePictures(const std::string& sAssetsDir, const std::string& sDir, std::string* psWhy);

// A client-area capture seen in back-buffer pixels.
class Screen {
public:
    explicit Screen(const xh::Image& client) : m_client(client) {}
    std::uint32_t At(int nX, int nY) const;  // back-buffer pixel
    // The client-area pixel that shows back-buffer pixel (nX, nY): where to click.
    int ClientX(int nX) const { return ((2 * nX + 1) * m_client.width) / (2 * BB_WIDTH); }
    int ClientY(int nY) const { return ((2 * nY + 1) * m_client.height) / (2 * BB_HEIGHT); }
    const xh::Image& Client() const { return m_client; }

private:
    xh::Image m_client;
};

// Whether channel values lie within [lo - tol, hi + tol] of a neighbourhood.
struct Range {
    int anLo[3] = {255, 255, 255};
    int anHi[3] = {0, 0, 0};
    void Add(std::uint32_t dwArgb);
    bool Holds(std::uint32_t dwArgb, int nTolerance) const;
};

struct LampReport {
    int nChecked = 0;                 // lamps that matched their expected cell
    std::vector<std::string> aErrors;  // one line per lamp that did not
};

// Every lamp of the board against its cell of the sheet: opaque texels show the
// sheet's colour, keyed (magenta) texels show the background reference. Texels
// within two of a different kind of texel are not judged: filters blur there.
LampReport CheckLamps(const Screen& screen, const Board& board, const xh::Image& sheet, const xh::Image& background,
                      int nTolerance);
// Waits until a capture shows exactly this board: every lamp checked, none
// wrong. capture fills a client-area image, false when it could not; the last
// report, which says what differed, is left in *pReport.
bool WaitForBoard(const std::function<bool(xh::Image*)>& capture, const Board& board, const xh::Image& sheet,
                  const xh::Image& background, int nTolerance, std::chrono::milliseconds timeout,
                  LampReport* pReport);
// The state (0 or 1) that lamp (nCol, nRow) shows, or -1 when it shows neither cell.
int ShownState(const Screen& screen, const Board& board, int nCol, int nRow, const xh::Image& sheet,
               const xh::Image& background, int nTolerance);

// Text colours: opaque green for the hints, opaque magenta for the count line,
// as blended over the background by the text's anti-aliasing at its core.
bool IsHintGreen(std::uint32_t dwArgb);
bool IsCountMagenta(std::uint32_t dwArgb);

// Rows and columns (back-buffer pixels) holding a text colour within a box.
struct Extent {
    int top = -1, bottom = -1, left = -1, right = -1;
    int nPixels = 0;
    bool Empty() const { return nPixels == 0; }
};
Extent FindColour(const Screen& screen, bool (*pfnIs)(std::uint32_t), int nLeft, int nTop, int nRight, int nBottom);

std::string Describe(std::uint32_t dwArgb);

}  // namespace xg
