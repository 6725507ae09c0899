// The sprite object over the software device: coverage, texel mapping,
// blending, modulation, source rectangles, clipping and batch order.
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

#include "d3d_fixture.h"
#include "texels.h"

namespace {

constexpr std::uint32_t BG = 0xFF204060;

// Every texel different, all opaque: shows any shift or blur.
std::vector<std::uint32_t> Pattern(int nWidth, int nHeight)
{
    std::vector<std::uint32_t> a;
    for (int y = 0; y < nHeight; y++)
        for (int x = 0; x < nWidth; x++)
            a.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 5) << 16 | static_cast<std::uint32_t>(y * 7) << 8 |
                        static_cast<std::uint32_t>((x + y) * 3 + 1));
    return a;
}

// The per-channel result of source alpha over the destination, rounded to nearest.
std::uint32_t Over(std::uint32_t s, std::uint32_t d)
{
    const double a = s >> 24;
    std::uint32_t n = 0;
    for (int k = 0; k < 32; k += 8) {
        const double fs = (s >> k) & 0xFF, fd = (d >> k) & 0xFF;
        n |= static_cast<std::uint32_t>(std::lround((fs * a + fd * (255 - a)) / 255.0)) << k;
    }
    return n;
}

}  // namespace

struct CoverageCase {
    int x, y;
    float fScale;
    int nLeft, nTop, nRight, nBottom;  // inclusive
};

TEST_F(D3DTest, ACellCoversExactlyThePixelsWhoseCentresItContains)
{
    // Placed as the program places a sheet cell: scaled about its integer half.
    const CoverageCase cases[] = {
        {80, 120, 1.0f, 80, 120, 102, 142},
        {100, 100, 2.0f, 89, 89, 134, 134},
        {0, 0, 1.0f, 0, 0, 22, 22},
        {300, 200, 0.5f, 305, 205, 316, 216},
    };
    IDirect3DTexture9* pSheet = MakeSolid(46, 23, 0xFFFFFFFF);
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " x" << c.fScale);
        const auto aFrame = Frame(BG, [&] {
            const RECT src{23, 0, 46, 23};
            const D3DXVECTOR2 trans(static_cast<float>(c.x), static_cast<float>(c.y)), scaling(c.fScale, c.fScale),
                center(11.0f, 11.0f), rot(0.0f, 0.0f);
            D3DXMATRIX mat;
            D3DXMatrixTransformation2D(&mat, &center, 0.0f, &scaling, &rot, 0.0f, &trans);
            m_pSprite->SetTransform(&mat);
            EXPECT_EQ(m_pSprite->Draw(pSheet, &src, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
            D3DXMatrixIdentity(&mat);
            m_pSprite->SetTransform(&mat);
        });
        const Bounds b = Covered(aFrame, BG);
        EXPECT_EQ(b.nLeft, c.nLeft);
        EXPECT_EQ(b.nTop, c.nTop);
        EXPECT_EQ(b.nRight, c.nRight);
        EXPECT_EQ(b.nBottom, c.nBottom);
        // A uniform cell stays uniform under filtering: no edge bleeds in from outside the rectangle.
        for (int y = b.nTop; y <= b.nBottom; y++)
            for (int x = b.nLeft; x <= b.nRight; x++)
                ASSERT_EQ(At(aFrame, x, y), 0xFFFFFFFFu) << x << "," << y;
    }
    pSheet->Release();
}

TEST_F(D3DTest, ScaleOneMapsEachTexelOntoOnePixel)
{
    const auto aTexels = Pattern(46, 23);
    IDirect3DTexture9* pSheet = MakeTexture(46, 23, aTexels);
    const auto aFrame = Frame(BG, [&] {
        const D3DXVECTOR3 pos(10.0f, 20.0f, 0.0f);
        m_pSprite->Draw(pSheet, nullptr, nullptr, &pos, 0xFFFFFFFF);
        // The right-hand cell of the sheet, through a translation and a centre.
        const RECT src{23, 0, 46, 23};
        const D3DXVECTOR3 centre(3.0f, 4.0f, 0.0f), at(103.0f, 204.0f, 0.0f);
        m_pSprite->Draw(pSheet, &src, &centre, &at, 0xFFFFFFFF);
    });
    for (int v = 0; v < 23; v++)
        for (int u = 0; u < 46; u++)
            ASSERT_EQ(At(aFrame, 10 + u, 20 + v), aTexels[static_cast<std::size_t>(v * 46 + u)]) << u << "," << v;
    for (int v = 0; v < 23; v++)
        for (int u = 0; u < 23; u++)
            ASSERT_EQ(At(aFrame, 100 + u, 200 + v), aTexels[static_cast<std::size_t>(v * 46 + 23 + u)])
                << u << "," << v;
    EXPECT_EQ(At(aFrame, 99, 200), BG);
    EXPECT_EQ(At(aFrame, 123, 200), BG);
    EXPECT_EQ(At(aFrame, 100, 223), BG);
    pSheet->Release();
}

TEST_F(D3DTest, BlendingIsSourceAlphaOverWithZeroAlphaSkipped)
{
    const std::vector<std::uint32_t> aTexels = {0x80FFFFFF, 0x00FFFFFF, 0xFF0A0B0C, 0x40FF0000, 0xC0123456, 0x01FFFFFF};
    IDirect3DTexture9* pTex = MakeTexture(6, 1, aTexels);
    const auto aFrame = Frame(0xFF000000, [&] {
        const D3DXVECTOR3 pos(0.0f, 0.0f, 0.0f);
        m_pSprite->Draw(pTex, nullptr, nullptr, &pos, 0xFFFFFFFF);
    });
    EXPECT_EQ(At(aFrame, 0, 0), 0xBF808080u) << "alpha blends like colour: 128*128/255 + 255*127/255";
    EXPECT_EQ(At(aFrame, 1, 0), 0xFF000000u) << "alpha 0 leaves the target";
    EXPECT_EQ(At(aFrame, 2, 0), 0xFF0A0B0Cu) << "alpha 255 is an exact copy";
    for (int x = 3; x < 6; x++)
        EXPECT_EQ(At(aFrame, x, 0), Over(aTexels[static_cast<std::size_t>(x)], 0xFF000000u)) << x;

    // Over a coloured target, on every texel kind of the same row.
    const auto aOver = Frame(BG, [&] {
        const D3DXVECTOR3 pos(5.0f, 5.0f, 0.0f);
        m_pSprite->Draw(pTex, nullptr, nullptr, &pos, 0xFFFFFFFF);
    });
    for (int x = 0; x < 6; x++)
        EXPECT_EQ(At(aOver, 5 + x, 5), Over(aTexels[static_cast<std::size_t>(x)], BG)) << x;
    pTex->Release();
}

TEST_F(D3DTest, ColourModulatesTexelsAndWhiteLeavesThemExact)
{
    IDirect3DTexture9* pGrey = MakeSolid(2, 2, 0xFF808080);
    IDirect3DTexture9* pWhite = MakeSolid(2, 2, 0xFFFFFFFF);
    const auto aFrame = Frame(0xFF000000, [&] {
        const D3DXVECTOR3 a(0.0f, 0.0f, 0.0f), b(10.0f, 0.0f, 0.0f), c(20.0f, 0.0f, 0.0f);
        m_pSprite->Draw(pGrey, nullptr, nullptr, &a, 0xFF804020);
        m_pSprite->Draw(pWhite, nullptr, nullptr, &b, 0x80FFFFFF);  // the colour's alpha scales the texel's
        m_pSprite->Draw(pGrey, nullptr, nullptr, &c, 0x00FFFFFF);
    });
    EXPECT_EQ(At(aFrame, 0, 0), 0xFF402010u);
    EXPECT_EQ(At(aFrame, 10, 0), 0xBF808080u);
    EXPECT_EQ(At(aFrame, 20, 0), 0xFF000000u) << "modulated to alpha 0: skipped";
    pGrey->Release();
    pWhite->Release();
}

TEST_F(D3DTest, X8TexturesAreOpaqueAndBlendingOffReplaces)
{
    IDirect3DTexture9* pX8 = MakeSolid(4, 4, 0x00123456, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* pClear = MakeSolid(4, 4, 0x00FFFFFF);
    const auto aFrame = Frame(BG, [&] {
        const D3DXVECTOR3 a(0.0f, 0.0f, 0.0f), b(10.0f, 0.0f, 0.0f);
        m_pSprite->Draw(pX8, nullptr, nullptr, &a, 0xFFFFFFFF);
        m_pSprite->Draw(pClear, nullptr, nullptr, &b, 0xFFFFFFFF);
    });
    EXPECT_EQ(At(aFrame, 0, 0), 0xFF123456u);
    EXPECT_EQ(At(aFrame, 10, 0), BG);

    const auto aReplaced = Frame(BG, [&] {
        const D3DXVECTOR3 b(10.0f, 0.0f, 0.0f);
        m_pSprite->Draw(pClear, nullptr, nullptr, &b, 0xFFFFFFFF);
    }, 0);
    EXPECT_EQ(At(aReplaced, 10, 0), 0x00FFFFFFu) << "without alpha blending the texel replaces the target";
    pX8->Release();
    pClear->Release();
}

// A texture never written holds blank texels, as read back and as drawn:
// opaque black without an alpha channel, clear with one.
TEST_F(D3DTest, ABlankTextureIsOpaqueBlackOrClear)
{
    IDirect3DTexture9 *pX8 = nullptr, *pA8 = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(12, 3, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &pX8, nullptr), D3D_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(12, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pA8, nullptr), D3D_OK);
    EXPECT_EQ(ReadTexels(pX8), std::vector<std::uint32_t>(36, 0xFF000000u));
    EXPECT_EQ(ReadTexels(pA8), std::vector<std::uint32_t>(36, 0u));
    const auto aFrame = Frame(BG, [&] {
        const D3DXVECTOR3 a(0.0f, 0.0f, 0.0f), b(20.0f, 0.0f, 0.0f);
        m_pSprite->Draw(pX8, nullptr, nullptr, &a, 0xFFFFFFFF);
        m_pSprite->Draw(pA8, nullptr, nullptr, &b, 0xFFFFFFFF);
    });
    for (const auto& [x, y] : {std::pair{0, 0}, {11, 2}})
        EXPECT_EQ(At(aFrame, x, y), 0xFF000000u) << x << "," << y;
    for (const auto& [x, y] : {std::pair{20, 0}, {31, 2}})
        EXPECT_EQ(At(aFrame, x, y), BG) << x << "," << y;
    pX8->Release();
    pA8->Release();
}

TEST_F(D3DTest, DrawsClipAtEveryEdge)
{
    const auto aTexels = Pattern(23, 23);
    IDirect3DTexture9* pCell = MakeTexture(23, 23, aTexels);
    const int anPositions[][2] = {{-5, -7}, {630, 470}, {-22, 100}, {100, -22}, {617, 457},
                                {-23, 0}, {640, 0},   {0, 480},   {-1000, -1000}, {5000, 300}};
    for (const auto& p : anPositions) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        const auto aFrame = Frame(BG, [&] {
            const D3DXVECTOR3 pos(static_cast<float>(p[0]), static_cast<float>(p[1]), 0.0f);
            m_pSprite->Draw(pCell, nullptr, nullptr, &pos, 0xFFFFFFFF);
        });
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const int u = x - p[0], v = y - p[1];
                const bool bIn = u >= 0 && u < 23 && v >= 0 && v < 23;
                ASSERT_EQ(At(aFrame, x, y), bIn ? aTexels[static_cast<std::size_t>(v * 23 + u)] : BG) << x << "," << y;
            }
    }
    pCell->Release();
}

// The refusals themselves are in api/; here, what reaches the frame.
TEST_F(D3DTest, DrawsLandInIssueOrderAndOnlyInsideABatch)
{
    IDirect3DTexture9* pRed = MakeSolid(10, 10, 0xFFFF0000);
    IDirect3DTexture9* pBlue = MakeSolid(10, 10, 0xFF0000FF);
    const D3DXVECTOR3 a(0.0f, 0.0f, 0.0f), b(5.0f, 0.0f, 0.0f);
    m_pSprite->Draw(pRed, nullptr, nullptr, &a, 0xFFFFFFFF);  // outside a batch: refused

    const auto aFrame = Frame(BG, [&] {
        m_pSprite->Draw(pBlue, nullptr, nullptr, &b, 0xFFFFFFFF);
        m_pSprite->Draw(pRed, nullptr, nullptr, &a, 0xFFFFFFFF);
        // A null texture draws nothing and spoils nothing after it.
        m_pSprite->Draw(nullptr, nullptr, nullptr, &a, 0xFFFFFFFF);
        m_pSprite->Draw(pBlue, nullptr, nullptr, &b, 0x00FFFFFF);
    });
    EXPECT_EQ(At(aFrame, 7, 5), 0xFFFF0000u) << "the later draw lies over the earlier one";
    EXPECT_EQ(At(aFrame, 12, 5), 0xFF0000FFu);
    EXPECT_EQ(At(aFrame, 15, 5), BG);

    // The batch holds its textures: released before End, still drawn.
    EXPECT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    m_pSprite->Draw(pRed, nullptr, nullptr, &b, 0xFFFFFFFF);
    pRed->Release();
    EXPECT_EQ(m_pSprite->End(), D3D_OK);
    EXPECT_EQ(At(Presented(), 12, 5), 0xFFFF0000u);
    pBlue->Release();
}

TEST_F(D3DTest, AClearIsNeverLostBehindAFullScreenDraw)
{
    IDirect3DTexture9* pOpaque = MakeSolid(W, H, 0xFF00FF00, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* pHalf = MakeSolid(W, H, 0x80FFFFFF);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), shifted(1.0f, 0.0f, 0.0f);

    auto all = [](const std::vector<std::uint32_t>& aFrame, std::uint32_t n) {
        return std::all_of(aFrame.begin(), aFrame.end(), [n](std::uint32_t p) { return p == n; });
    };
    EXPECT_TRUE(all(Frame(0xFFFF0000, [&] { m_pSprite->Draw(pOpaque, nullptr, nullptr, &origin, 0xFFFFFFFF); }),
                    0xFF00FF00));
    EXPECT_TRUE(all(Frame(0xFF0000FF, [] {}), 0xFF0000FF)) << "a clear with nothing drawn";
    EXPECT_TRUE(all(Frame(0xFF0000FF, [&] { m_pSprite->Draw(pHalf, nullptr, nullptr, &origin, 0xFFFFFFFF); }),
                    Over(0x80FFFFFF, 0xFF0000FF)))
        << "a translucent cover blends over the clear colour";
    const auto aFrame = Frame(0xFF0000FF, [&] { m_pSprite->Draw(pOpaque, nullptr, nullptr, &shifted, 0xFFFFFFFF); });
    EXPECT_EQ(At(aFrame, 0, 0), 0xFF0000FFu) << "a cover one pixel short keeps the clear";
    EXPECT_EQ(At(aFrame, 1, 0), 0xFF00FF00u);
    pOpaque->Release();
    pHalf->Release();
}

// The compositor's row loops come in two widths; each must give the exact
// blend. The wider needs the processor's 256-bit integer vectors.
class RowLoops : public D3DTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (GetParam() && !D9UseWideVectors(true))
            SKIP_OR_FAIL("no 256-bit integer vectors on this processor");
        D9UseWideVectors(GetParam());
        D3DTest::SetUp();
    }
    void TearDown() override
    {
        D3DTest::TearDown();
        D9UseWideVectors(true);
    }

    // Blits rows of texels nWidth wide from each source range at each x, and
    // checks every pixel against the texel blended over what was below.
    void ExpectExactBlends(int nWidth, const std::vector<std::uint32_t>& aRows,
                           std::initializer_list<std::pair<LONG, LONG>> sources, std::initializer_list<int> xs)
    {
        const int nRows = static_cast<int>(aRows.size()) / nWidth;
        IDirect3DTexture9* pTex = MakeTexture(nWidth, nRows, aRows);
        ASSERT_NE(pTex, nullptr);
        const std::uint32_t nBelow = 0xFF102030u;
        for (const auto& [nLeft, nRight] : sources)
            for (int x : xs) {
                SCOPED_TRACE(testing::Message() << "source " << nLeft << ".." << nRight << " at x " << x);
                const RECT rect = {nLeft, 0, nRight, nRows};
                const D3DXVECTOR3 pos(static_cast<float>(x), 100.0f, 0.0f);
                const auto aFrame = Frame(nBelow, [&] { m_pSprite->Draw(pTex, &rect, nullptr, &pos, 0xFFFFFFFF); });
                for (int v = 0; v < nRows; v++)
                    for (int px = std::max(0, x - 9); px < std::min(W, x + (nRight - nLeft) + 9); px++) {
                        const int u = nLeft + px - x;
                        const bool bInside = u >= nLeft && u < nRight;
                        const std::uint32_t nWant =
                            bInside ? Over(aRows[static_cast<std::size_t>(v * nWidth + u)], nBelow) : nBelow;
                        ASSERT_EQ(At(aFrame, px, 100 + v), nWant) << "row " << v << ", pixel " << px;
                    }
            }
        pTex->Release();
    }
};

INSTANTIATE_TEST_SUITE_P(Widths, RowLoops, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Wide" : "Narrow"; });

constexpr std::uint32_t C = 0x00000000u, O = 0xFF3060C0u, P = 0x80F0E010u, Q = 0x20FFFFFFu;

// Rows mixing clear, soft and opaque texels, with more than one opaque run,
// blitted at every horizontal offset across both edges of the target and from
// sub-rectangles; clear rows above, between and below them, as round sprites
// have.
TEST_P(RowLoops, NarrowSourcesBlendExactlyWhereverTheyAreClipped)
{
    ExpectExactBlends(12,
                      {
                          C, C, C, C, C, C, C, C, C, C, C, C,  // all clear
                          C, P, O, O, P, O, O, O, Q, C, O, C,  // two opaque runs, the longer second
                          O, O, O, Q, P, O, C, C, C, P, O, O,  // opaque at both ends
                          C, C, C, C, C, C, C, C, C, C, C, C,  // all clear
                          P, Q, P, Q, P, Q, P, Q, P, Q, P, Q,  // no opaque texel
                          C, C, C, C, C, C, C, C, C, C, C, C,  // all clear
                      },
                      {{0, 12}, {3, 9}, {5, 6}}, {-12, -11, -7, -3, -1, 0, 1, 300, 629, 631, 634, 637, 639});
}

// Rows wide enough for long opaque runs to be copied and long clear gaps
// skipped, with the sprite-sized cells between them blended whole.
TEST_P(RowLoops, WideSourcesBlendExactlyWhereverTheyAreClipped)
{
    constexpr int N = 96;
    auto row = [](std::initializer_list<std::pair<int, std::uint32_t>> runs) {
        std::vector<std::uint32_t> a;
        for (const auto& [n, t] : runs)
            a.insert(a.end(), static_cast<std::size_t>(n), t);
        a.resize(N, C);
        return a;
    };
    std::vector<std::uint32_t> aRows;
    for (const auto& r : {
             // A long opaque run, a short gap, a shorter opaque run, a long gap, a long soft run.
             row({{3, C}, {2, P}, {40, O}, {1, Q}, {5, C}, {10, O}, {12, C}, {9, P}, {8, O}, {2, Q}}),
             row({{48, O}, {1, P}, {47, O}}),           // opaque but for one texel
             row({{1, C}, {95, Q}}),                    // soft throughout
             row({{96, C}}),                            // clear throughout
         })
        aRows.insert(aRows.end(), r.begin(), r.end());
    for (int v = 0; v < N; v += 2)  // and a row of single texels taking turns
        aRows.insert(aRows.end(), {O, C});
    ExpectExactBlends(N, aRows, {{0, 96}, {2, 60}, {40, 63}, {44, 51}, {90, 96}}, {-96, -50, -5, 0, 3, 300, 560, 601, 617, 630, 639});
}

// Every alpha over many shades of every channel, from a cell-sized sprite
// and from a wide one: each pixel the texel blended over the picture below.
TEST_P(RowLoops, EveryAlphaOverEveryShadeBlendsExactly)
{
    std::vector<std::uint32_t> aPicture;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            aPicture.push_back(0xFF000000u | static_cast<std::uint32_t>((x * 7 + y * 3) & 255) << 16 |
                               static_cast<std::uint32_t>((x * 5 + y * 11) & 255) << 8 |
                               static_cast<std::uint32_t>((x ^ y) & 255));
    IDirect3DTexture9* pPicture = MakeTexture(W, H, aPicture);
    struct Sprite {
        int nWidth, nHeight, x, y;
    };
    for (const Sprite sprite : {Sprite{64, 64, 100, 100}, Sprite{96, 48, 300, 200}}) {
        std::vector<std::uint32_t> aTexels;
        for (int v = 0; v < sprite.nHeight; v++)
            for (int u = 0; u < sprite.nWidth; u++)
                aTexels.push_back(static_cast<std::uint32_t>((u + sprite.nWidth * v) & 255) << 24 |
                                  static_cast<std::uint32_t>((u * 37 + v * 11) & 255) << 16 |
                                  static_cast<std::uint32_t>((u * 13 + v * 59) & 255) << 8 |
                                  static_cast<std::uint32_t>((u * 101 + v * 7) & 255));
        IDirect3DTexture9* pSprite = MakeTexture(sprite.nWidth, sprite.nHeight, aTexels);
        const auto aFrame = Frame(0xFF000000u, [&] {
            const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), pos(static_cast<float>(sprite.x), static_cast<float>(sprite.y), 0.0f);
            m_pSprite->Draw(pPicture, nullptr, nullptr, &origin, 0xFFFFFFFF);
            m_pSprite->Draw(pSprite, nullptr, nullptr, &pos, 0xFFFFFFFF);
        });
        for (int v = 0; v < sprite.nHeight; v++)
            for (int u = 0; u < sprite.nWidth; u++) {
                const int x = sprite.x + u, y = sprite.y + v;
                ASSERT_EQ(At(aFrame, x, y), Over(aTexels[static_cast<std::size_t>(v * sprite.nWidth + u)],
                                                aPicture[static_cast<std::size_t>(y) * W + x]))
                    << sprite.nWidth << "-wide sprite, texel " << u << "," << v;
            }
        pSprite->Release();
    }
    pPicture->Release();
}

// A translucent picture too big for the per-texel blend terms that small
// sheets keep takes the same exact path.
TEST_P(RowLoops, CellsOfALargeTranslucentPictureBlendExactly)
{
    constexpr int N = 1100, ROWS = 1000;
    std::vector<std::uint32_t> aTexels(static_cast<std::size_t>(N) * ROWS);
    for (std::size_t i = 0; i < aTexels.size(); i++)
        aTexels[i] = (i * 7 % 5 == 0 ? C : i % 3 == 0 ? O : P) ^ static_cast<std::uint32_t>(i % 251);
    IDirect3DTexture9* pTex = MakeTexture(N, ROWS, aTexels);
    ASSERT_NE(pTex, nullptr);
    const std::uint32_t nBelow = 0xFF102030u;
    for (int x : {0, 317, 620, 630}) {
        const RECT rect = {200, 10, 223, 33};
        const D3DXVECTOR3 pos(static_cast<float>(x), 50.0f, 0.0f);
        const auto aFrame = Frame(nBelow, [&] { m_pSprite->Draw(pTex, &rect, nullptr, &pos, 0xFFFFFFFF); });
        for (int v = 0; v < 23; v++)
            for (int u = 0; u < 23 && x + u < W; u++)
                ASSERT_EQ(At(aFrame, x + u, 50 + v),
                          Over(aTexels[static_cast<std::size_t>(10 + v) * N + 200 + u], nBelow))
                    << "x " << x << ", texel " << u << "," << v;
    }
    pTex->Release();
}

// Overlapping translucent draws that straddle many rows, one of them scaled:
// one batch must give exactly what drawing them in three batches gives.
TEST_F(D3DTest, ABatchEqualsItsDrawsOneByOneAcrossManyRows)
{
    std::vector<std::uint32_t> aGradient;
    for (int y = 0; y < 90; y++)
        for (int x = 0; x < 70; x++)
            aGradient.push_back(static_cast<std::uint32_t>(0x40 + y) << 24 | static_cast<std::uint32_t>(x * 3) << 16 |
                                static_cast<std::uint32_t>(y * 2) << 8 | 0x50u);
    IDirect3DTexture9* pA = MakeTexture(70, 90, aGradient);
    IDirect3DTexture9* pB = MakeSolid(40, 40, 0x90FF2000);
    D3DXMATRIX matScaled, matIdentity;
    const D3DXVECTOR2 centre(20.0f, 20.0f), scaling(1.5f, 2.25f), trans(60.0f, 33.0f);
    D3DXMatrixTransformation2D(&matScaled, &centre, 0.0f, &scaling, nullptr, 0.0f, &trans);
    D3DXMatrixIdentity(&matIdentity);
    const D3DXVECTOR3 posA(30.0f, 17.0f, 0.0f), posC(75.0f, 60.0f, 0.0f);
    auto drawA = [&] { m_pSprite->Draw(pA, nullptr, nullptr, &posA, 0xFFFFFFFF); };
    auto drawB = [&] {
        m_pSprite->SetTransform(&matScaled);
        m_pSprite->Draw(pB, nullptr, nullptr, nullptr, 0xFFFFFFFF);
        m_pSprite->SetTransform(&matIdentity);
    };
    auto drawC = [&] { m_pSprite->Draw(pA, nullptr, nullptr, &posC, 0xC0FFFFFF); };

    const auto aTogether = Frame(0xFF102030, [&] {
        drawA();
        drawB();
        drawC();
    });

    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    for (const auto& draw : {std::function<void()>(drawA), std::function<void()>(drawB), std::function<void()>(drawC)}) {
        ASSERT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        draw();
        ASSERT_EQ(m_pSprite->End(), D3D_OK);
    }
    ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
    const auto aApart = Presented();
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            ASSERT_EQ(At(aTogether, x, y), At(aApart, x, y)) << x << "," << y;
    pA->Release();
    pB->Release();
}

// A frame that repeats the last one into the same buffer is not composed
// again; whatever differs between two frames must still show, in both buffers.
TEST_F(D3DTest, RepeatedFramesShowEveryChangeBetweenThem)
{
    IDirect3DTexture9* pTex = MakeSolid(10, 10, 0xFFFF0000);
    auto draw = [&](float x) {
        const D3DXVECTOR3 pos(x, 0.0f, 0.0f);
        m_pSprite->Draw(pTex, nullptr, nullptr, &pos, 0xFFFFFFFF);
    };
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(At(Frame(BG, [&] { draw(0); }), 5, 5), 0xFFFF0000u) << "frame " << i;

    // The same batch over rewritten texels.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(pTex->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 10; y++)
        std::fill_n(reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch), 10,
                    0xFF00FF00u);
    ASSERT_EQ(pTex->UnlockRect(0), D3D_OK);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(At(Frame(BG, [&] { draw(0); }), 5, 5), 0xFF00FF00u) << "rewritten, frame " << i;

    // The same batch over another clear colour.
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(At(Frame(0xFF0000FF, [&] { draw(0); }), 20, 20), 0xFF0000FFu) << "new clear, frame " << i;

    // Two frames taking turns, one per buffer and then crossed over.
    for (int i = 0; i < 5; i++) {
        const float x = (i % 2) ? 30.0f : 0.0f;
        const auto aFrame = Frame(BG, [&] { draw(x); });
        EXPECT_EQ(At(aFrame, 5, 5), i % 2 ? BG : 0xFF00FF00u) << "turn " << i;
        EXPECT_EQ(At(aFrame, 35, 5), i % 2 ? 0xFF00FF00u : BG) << "turn " << i;
    }

    // A partial clear after the whole one: the batch lands on it.
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, BG, 1.0f, 0), D3D_OK);
        const D3DRECT rect{100, 100, 110, 110};
        ASSERT_EQ(m_pDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
        ASSERT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        draw(0);
        ASSERT_EQ(m_pSprite->End(), D3D_OK);
        ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
        const auto aFrame = Presented();
        EXPECT_EQ(At(aFrame, 105, 105), 0xFFFFFFFFu) << "partial clear, frame " << i;
        EXPECT_EQ(At(aFrame, 5, 5), 0xFF00FF00u) << "partial clear, frame " << i;
    }
    // And the plain frame after it is whole again.
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(At(Frame(BG, [&] { draw(0); }), 105, 105), BG) << "after the partial clear, frame " << i;
    pTex->Release();
}

// A queued draw holds its texture until the batch is drawn, when the batch
// lets go (the sanitizer build sees a texture used after it was freed).
TEST_F(D3DTest, QueuedDrawsHoldTheirTexturesUntilDrawn)
{
    IDirect3DTexture9* pRed = MakeSolid(8, 8, 0xFFFF0000);
    IDirect3DTexture9* pGreen = MakeSolid(8, 8, 0xFF00FF00);
    ASSERT_NE(pRed, nullptr);
    ASSERT_NE(pGreen, nullptr);
    const auto aFrame = Frame(BG, [&] {
        for (float x : {0.0f, 10.0f, 30.0f}) {
            const D3DXVECTOR3 pos(x, 0.0f, 0.0f);
            m_pSprite->Draw(x == 10.0f ? pGreen : pRed, nullptr, nullptr, &pos, 0xFFFFFFFF);
        }
        EXPECT_GT(pRed->Release(), 0u) << "the batch holds it";
        EXPECT_GT(pGreen->Release(), 0u) << "the batch holds it";
    });
    EXPECT_EQ(At(aFrame, 4, 4), 0xFFFF0000u);
    EXPECT_EQ(At(aFrame, 14, 4), 0xFF00FF00u);
    EXPECT_EQ(At(aFrame, 34, 4), 0xFFFF0000u);
}
