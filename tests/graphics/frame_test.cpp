// The program's frame, composed headless and read back pixel by pixel.
#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "board.h"
#include "d9_offscreen.h"
#include "fonts.h"
#include "graphics.h"
#include "image.h"
#include "layout.h"
#include "random.h"
#include "scratch_dir.h"
#include "test_files.h"
#include "w32_testing.h"

HWND g_hWnd = NULL;  // no window: the device presents off-screen

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t MAGENTA = 0xFFFF00FF;
constexpr std::uint32_t GREEN = 0xFF00FF00;
constexpr std::uint32_t BLACK = 0xFF000000;

// Written as PNG whatever the name says: the loader tells formats apart by content,
// and a lossless fixture lets every pixel be checked exactly.
void WritePicture(const fs::path& path, const Image& image)
{
    ASSERT_TRUE(WritePng(path, image.width, image.height, image.argb)) << path;
}

// Dark channels only (below 0x60), so full green or magenta can only come from text.
Image MakeBackground(int nWidth, int nHeight)
{
    Image image{nWidth, nHeight, {}};
    for (int y = 0; y < nHeight; y++)
        for (int x = 0; x < nWidth; x++)
            image.argb.push_back(0xFF000000u | static_cast<std::uint32_t>((x * 3) % 96) << 16 |
                                    static_cast<std::uint32_t>((y * 2) % 96) << 8 |
                                    static_cast<std::uint32_t>((x + y) % 96));
    return image;
}

// Two cells: a round lamp (off: slate, on: amber) on the key colour, with one
// half-transparent texel per cell to show blending.
Image MakeLampSheet(int nHeight = 23)
{
    Image image{46, nHeight, std::vector<std::uint32_t>(static_cast<size_t>(46 * nHeight), MAGENTA)};
    for (int s = 0; s < 2; s++)
        for (int v = 0; v < 23 && v < nHeight; v++)
            for (int u = 0; u < 23; u++) {
                const int dx = u - 11, dy = v - 11;
                if (dx * dx + dy * dy <= 81)
                    image.argb[static_cast<size_t>(v * 46 + 23 * s + u)] = s ? 0xFFF0C040u : 0xFF405080u;
            }
    image.argb[static_cast<size_t>(11 * 46 + 1)] = 0x80FFFFFFu;
    image.argb[static_cast<size_t>(11 * 46 + 24)] = 0x80FFFFFFu;
    return image;
}

struct BoxCall {
    HWND hWnd;
    std::string sText, sCaption;
    UINT uType;
};
std::vector<BoxCall> g_boxCalls;

int RecordBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    g_boxCalls.push_back({hWnd, lpText, lpCaption, uType});
    return IDOK;
}

// UTF-8 text in code page 949, the program's ANSI code page; empty when it
// does not convert.
std::string ToCodePage949(const std::string& sUtf8)
{
    iconv_t cd = iconv_open("CP949", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
    std::string sIn = sUtf8, sOut(sUtf8.size() * 2, '\0');
    char* pIn = sIn.data();
    char* pOut = sOut.data();
    std::size_t cbIn = sIn.size(), cbOut = sOut.size();
    const bool bOk = iconv(cd, &pIn, &cbIn, &pOut, &cbOut) != static_cast<std::size_t>(-1) && cbIn == 0;
    iconv_close(cd);
    return bOk ? sOut.substr(0, sOut.size() - cbOut) : std::string();
}

// The loader's warning as a reader sees it, formatted, then in the program's code page.
std::string SizeWarning(int nW, int nH, int nActualW, int nActualH)
{
    char sz[256];
    std::snprintf(sz, sizeof sz, "이미지 크기가 다릅니다. 입력값 = (%d, %d). 실제값 = (%d, %d)", nW, nH, nActualW,
                  nActualH);
    return ToCodePage949(sz);
}

std::uint8_t Channel(std::uint32_t c, int nShift) { return static_cast<std::uint8_t>(c >> nShift); }

// Non-premultiplied source-over, per channel, within one step of rounding.
bool Blended(std::uint32_t nGot, std::uint32_t nSrc, std::uint32_t nDst)
{
    const int a = Channel(nSrc, 24);
    for (int nShift : {0, 8, 16}) {
        const int nWant = (Channel(nSrc, nShift) * a + Channel(nDst, nShift) * (255 - a) + 127) / 255;
        if (std::abs(Channel(nGot, nShift) - nWant) > 1)
            return false;
    }
    return true;
}

class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        PinTestFonts();
        m_oldDir = fs::current_path();
        ASSERT_TRUE(m_dir.Ok());
        fs::current_path(m_dir.Path());
        g_boxCalls.clear();
        W32SetMessageBoxHook(RecordBox);
    }

    void TearDown() override
    {
        Cleanup();
        W32SetMessageBoxHook(nullptr);
        fs::current_path(m_oldDir);
    }

    void WritePictures(bool bBackground = true, bool bLamp = true)
    {
        if (bBackground)
            WritePicture(m_dir.Path() / "background.jpg", m_background);
        if (bLamp)
            WritePicture(m_dir.Path() / "lamp.png", m_lamp);
    }

    // Puts a board of the given size with a known pattern in place of the scramble.
    static void SetBoard(int nCols, int nRows, int nMoves)
    {
        std::memset(g_anLamp, 0, sizeof g_anLamp);
        g_nCols = nCols;
        g_nRows = nRows;
        for (int c = 0; c < nCols; c++)
            for (int r = 0; r < nRows; r++)
                g_anLamp[c][r] = (c * 7 + r * 3) % 5 < 2;
        g_nMoves = nMoves;
        for (int k = 0; k < nMoves; k++) {
            g_anMoveX[k] = (k * 3) % nCols;
            g_anMoveY[k] = (k * 5) % nRows;
        }
        g_nCount = 0;
    }

    Image RenderFrame()
    {
        Render();
        int nWidth = 0, nHeight = 0;
        const std::uint32_t* pFrame = D9PresentedFrame(g_pd3dDevice, &nWidth, &nHeight);
        EXPECT_NE(pFrame, nullptr);
        EXPECT_EQ(nWidth, 640);
        EXPECT_EQ(nHeight, 480);
        if (pFrame == nullptr)
            return Image{0, 0, {}};
        return Image{nWidth, nHeight, std::vector<std::uint32_t>(pFrame, pFrame + nWidth * nHeight)};
    }

    // Every lamp shows its state's cell exactly, key texels showing what lies below.
    void ExpectLamps(const Image& frame, bool bBackground)
    {
        for (int i = 0; i < g_nCols; i++)
            for (int j = 0; j < g_nRows; j++) {
                int x = 0, y = 0;
                LampPosition(i, j, &x, &y);
                for (int v = 0; v <= 23; v++)
                    for (int u = 0; u <= 23; u++) {
                        const std::uint32_t nBelow = bBackground ? m_background.At(x + u, y + v) : BLACK;
                        const std::uint32_t nTexel =
                            u < 23 && v < 23 ? m_lamp.At(23 * g_anLamp[i][j] + u, v) : MAGENTA;  // the gap
                        const std::uint32_t nGot = frame.At(x + u, y + v);
                        if (nTexel == MAGENTA) {
                            ASSERT_EQ(nGot, nBelow) << "lamp " << i << "," << j << " texel " << u << "," << v;
                        } else if (nTexel >> 24 == 0xFF) {
                            ASSERT_EQ(nGot, nTexel) << "lamp " << i << "," << j << " texel " << u << "," << v;
                        } else {
                            ASSERT_TRUE(Blended(nGot, nTexel, nBelow)) << "lamp " << i << "," << j;
                        }
                    }
            }
    }

    Image m_background = MakeBackground(640, 480);
    Image m_lamp = MakeLampSheet();
    ScratchDir m_dir{"frame"};
    fs::path m_oldDir;
};

struct Box {
    int nLeft, nTop, nRight, nBottom;  // inclusive; nRight < nLeft when empty
};

Box BoundsOf(const Image& frame, std::uint32_t nColor, int nTop, int nBottom)
{
    Box box{frame.width, frame.height, -1, -1};
    for (int y = nTop; y < nBottom; y++)
        for (int x = 0; x < frame.width; x++)
            if (frame.At(x, y) == nColor) {
                box.nLeft = std::min(box.nLeft, x);
                box.nTop = std::min(box.nTop, y);
                box.nRight = std::max(box.nRight, x);
                box.nBottom = std::max(box.nBottom, y);
            }
    return box;
}

}  // namespace

TEST_F(Frame, StartUpCreatesEverythingAndCleanupReleasesIt)
{
    WritePictures();
    InitD3D();
    EXPECT_TRUE(g_boxCalls.empty());
    EXPECT_NE(g_pD3D, nullptr);
    EXPECT_NE(g_pd3dDevice, nullptr);
    EXPECT_NE(g_pSprite, nullptr);
    EXPECT_NE(g_pFont, nullptr);
    EXPECT_NE(g_pTexBackground, nullptr);
    EXPECT_NE(g_pTexLamp, nullptr);
    EXPECT_TRUE(g_nCols >= 10 && g_nCols <= 20 && g_nRows >= 5 && g_nRows <= 10);
    EXPECT_TRUE(g_nMoves >= 10 && g_nMoves <= 19);

    Cleanup();
    EXPECT_EQ(g_pD3D, nullptr);
    EXPECT_EQ(g_pd3dDevice, nullptr);
    EXPECT_EQ(g_pSprite, nullptr);
    EXPECT_EQ(g_pFont, nullptr);
    EXPECT_EQ(g_pTexBackground, nullptr);
    EXPECT_EQ(g_pTexLamp, nullptr);
    Cleanup();  // a second run finds nothing to release
    EXPECT_EQ(g_pD3D, nullptr);
}

TEST_F(Frame, EveryLampShowsItsCellOnTheSmallestAndLargestBoards)
{
    WritePictures();
    InitD3D();
    for (auto [nCols, nRows] : {std::pair{10, 5}, std::pair{20, 10}, std::pair{13, 7}}) {
        SetBoard(nCols, nRows, 12);
        const Image frame = RenderFrame();
        ExpectLamps(frame, true);
        // Outside the board the background is untouched, down to the count line.
        int nLeft = 0, nTop = 0;
        LampPosition(0, 0, &nLeft, &nTop);
        for (int y = 0; y < 380; y++)
            for (int x = 0; x < 640; x++) {
                const bool bOnBoard = x >= nLeft && x < nLeft + 24 * nCols && y >= nTop && y < nTop + 24 * nRows;
                if (!bOnBoard) {
                    ASSERT_EQ(frame.At(x, y), m_background.At(x, y)) << nCols << "x" << nRows << " at " << x << "," << y;
                }
            }
    }
}

TEST_F(Frame, AClickShowsInTheNextFrame)
{
    WritePictures();
    InitD3D();
    SetBoard(10, 5, 10);
    RenderFrame();
    ToggleBlock(4, 2);
    ExpectLamps(RenderFrame(), true);
    RestartBoard();
    ExpectLamps(RenderFrame(), true);
}

TEST_F(Frame, WithoutBackgroundTheLampsStandOnBlack)
{
    WritePictures(false, true);
    InitD3D();
    EXPECT_EQ(g_pTexBackground, nullptr);
    EXPECT_NE(g_pTexLamp, nullptr);
    EXPECT_NE(g_pFont, nullptr);
    SetBoard(20, 10, 19);
    const Image frame = RenderFrame();
    ExpectLamps(frame, false);
    EXPECT_EQ(frame.At(5, 5), BLACK);
    EXPECT_EQ(frame.At(639, 479), BLACK);
    EXPECT_GE(BoundsOf(frame, MAGENTA, 370, 400).nRight, 0) << "the count line is still drawn";
}

TEST_F(Frame, WithoutLampSheetTheRestIsDrawn)
{
    WritePictures(true, false);
    InitD3D();
    EXPECT_TRUE(g_boxCalls.empty()) << "a missing file is silent";
    EXPECT_EQ(g_pTexLamp, nullptr);
    EXPECT_NE(g_pTexBackground, nullptr);
    EXPECT_NE(g_pFont, nullptr) << "start-up goes on past the missing sheet";
    SetBoard(20, 10, 19);
    const Image frame = RenderFrame();
    for (int y = 0; y < 380; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(frame.At(x, y), m_background.At(x, y)) << x << "," << y;
    EXPECT_GE(BoundsOf(frame, GREEN, 395, 480).nRight, 0);
    EXPECT_GE(BoundsOf(frame, MAGENTA, 370, 400).nRight, 0);

    Cleanup();
    EXPECT_EQ(g_pD3D, nullptr);
    EXPECT_EQ(g_pd3dDevice, nullptr);
}

TEST_F(Frame, HintsAndCountLineSitInTheirRectangles)
{
    WritePictures();
    InitD3D();
    SetBoard(10, 5, 10);
    const Image frame = RenderFrame();

    const Box count = BoundsOf(frame, MAGENTA, 0, 480);
    ASSERT_GE(count.nRight, 0) << "no opaque magenta pixel: the count line is missing";
    EXPECT_GE(count.nLeft, 40);
    EXPECT_LE(count.nLeft, 42);
    EXPECT_GE(count.nTop, 380);
    EXPECT_LT(count.nBottom, 392) << "a 12-pixel cell from the top of the rectangle";

    const Box hints = BoundsOf(frame, GREEN, 0, 480);
    ASSERT_GE(hints.nRight, 0);
    EXPECT_LE(hints.nLeft, 2) << "the first hint starts at x = 0";
    EXPECT_GE(hints.nTop, 400);
    EXPECT_LT(hints.nBottom, 412);
    EXPECT_LT(hints.nRight, 360 + 40) << "ten hints: the last starts at x = 360";
    EXPECT_GT(hints.nRight, 360);
}

TEST_F(Frame, NineteenMovesClipAtTheRightEdge)
{
    WritePictures();
    InitD3D();
    SetBoard(20, 10, 19);
    const Image frame19 = RenderFrame();
    EXPECT_GE(BoundsOf(frame19, GREEN, 400, 412).nRight, 600) << "hint 15 starts at x = 600";

    // Moves 16 to 18 start at x = 640 and beyond: dropping them changes no hint pixel.
    g_nMoves = 16;
    const Image frame16 = RenderFrame();
    for (int y = 395; y < 480; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(frame16.At(x, y), frame19.At(x, y)) << x << "," << y;
}

TEST_F(Frame, AFailedBeginSceneStillPresentsTheClearedTarget)
{
    WritePictures();
    InitD3D();
    SetBoard(10, 5, 10);
    RenderFrame();
    const unsigned nPresents = D9PresentCount(g_pd3dDevice);

    ASSERT_TRUE(SUCCEEDED(g_pd3dDevice->BeginScene()));  // Render's own BeginScene now fails
    const Image frame = RenderFrame();
    EXPECT_EQ(D9PresentCount(g_pd3dDevice), nPresents + 1);
    for (std::uint32_t nPixel : frame.argb)
        ASSERT_EQ(nPixel, BLACK);
    g_pd3dDevice->EndScene();
}

struct WarningCase {
    const char* pszName;
    bool bBigBackground, bTallLamp;
    std::vector<BoxCall> aExpected;
};

TEST_F(Frame, SizeWarningsNameTheFileAndBothSizes)
{
    const WarningCase cases[] = {
        {"background 800x600", true, false, {{NULL, SizeWarning(640, 480, 800, 600), "background.jpg", MB_OK}}},
        {"lamp 46x24", false, true, {{NULL, SizeWarning(46, 23, 46, 24), "lamp.png", MB_OK}}},
        {"both",
         true,
         true,
         {{NULL, SizeWarning(640, 480, 800, 600), "background.jpg", MB_OK},
          {NULL, SizeWarning(46, 23, 46, 24), "lamp.png", MB_OK}}},
    };
    for (const WarningCase& wc : cases) {
        SCOPED_TRACE(wc.pszName);
        WritePicture(m_dir.Path() / "background.jpg", wc.bBigBackground ? MakeBackground(800, 600) : m_background);
        WritePicture(m_dir.Path() / "lamp.png", wc.bTallLamp ? MakeLampSheet(24) : m_lamp);
        g_boxCalls.clear();
        InitD3D();
        ASSERT_EQ(g_boxCalls.size(), wc.aExpected.size());
        for (size_t i = 0; i < wc.aExpected.size(); i++) {
            EXPECT_EQ(g_boxCalls[i].hWnd, g_hWnd);
            EXPECT_EQ(g_boxCalls[i].sText, wc.aExpected[i].sText);
            EXPECT_EQ(g_boxCalls[i].sCaption, wc.aExpected[i].sCaption);
            EXPECT_EQ(g_boxCalls[i].uType, wc.aExpected[i].uType);
        }
        // The texture is kept, at the requested size.
        ASSERT_NE(g_pTexBackground, nullptr);
        ASSERT_NE(g_pTexLamp, nullptr);
        D3DSURFACE_DESC desc;
        ASSERT_TRUE(SUCCEEDED(g_pTexBackground->GetLevelDesc(0, &desc)));
        EXPECT_EQ(desc.Width, 640u);
        EXPECT_EQ(desc.Height, 480u);
        ASSERT_TRUE(SUCCEEDED(g_pTexLamp->GetLevelDesc(0, &desc)));
        EXPECT_EQ(desc.Width, 46u);
        EXPECT_EQ(desc.Height, 23u);
        Cleanup();
    }
}

TEST_F(Frame, AFileThatHoldsNoImageIsTreatedAsAbsent)
{
    WritePictures(true, false);
    std::FILE* pFile = std::fopen("lamp.png", "wb");
    ASSERT_NE(pFile, nullptr);
    std::fputs("not a picture", pFile);
    std::fclose(pFile);
    InitD3D();
    EXPECT_EQ(g_pTexLamp, nullptr);
    EXPECT_TRUE(g_boxCalls.empty());
}

namespace {
std::time_t g_tAfterBox = 0;

// Holds the box open across a change of second, as a slow reader would.
int SlowBox(HWND, LPCSTR, LPCSTR, UINT)
{
    const std::time_t t0 = std::time(nullptr);
    while (std::time(nullptr) == t0)
        usleep(10000);
    g_tAfterBox = std::time(nullptr);
    return IDOK;
}
}  // namespace

TEST_F(Frame, TheClockIsReadAfterTheWarningIsDismissed)
{
    WritePicture(m_dir.Path() / "background.jpg", MakeBackground(800, 600));
    WritePicture(m_dir.Path() / "lamp.png", m_lamp);
    W32SetMessageBoxHook(SlowBox);
    InitD3D();
    const std::time_t tEnd = std::time(nullptr);

    const std::uint32_t nState = g_nSeed;
    const int nCols = g_nCols, nRows = g_nRows, nMoves = g_nMoves;
    bool bFound = false;
    for (std::time_t t = g_tAfterBox; t <= tEnd && !bFound; t++) {
        // The scramble's draws from a seed of t would leave the generator here.
        RandSeed(static_cast<std::uint32_t>(t));
        for (int i = 0; i < 3 + 2 * nMoves; i++)
            RandNext();
        bFound = g_nSeed == nState;
    }
    EXPECT_TRUE(bFound) << "the seed was not taken after the box closed";
    EXPECT_TRUE(nCols >= 10 && nRows >= 5);
}

TEST(FrameDeath, NoDeviceEndsWithAMessageAndExitCodeOne)
{
    // A handle that is no window: the device cannot be made.
    g_hWnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    W32SetMessageBoxHook(RecordBox);
    EXPECT_EXIT(InitD3D(), ::testing::ExitedWithCode(1), "Direct3D device could not be created");
    g_hWnd = NULL;
}
