// The font object: placement, colour, clipping, batching with the sprite and
// a steady state that neither rasterises nor allocates.
#include <filesystem>
#include <tuple>

#include "d3d_fixture.h"
#include "dx_testing.h"
#include "fonts.h"

namespace {
constexpr std::uint32_t BLACK = 0xFF000000;
constexpr std::uint32_t MAGENTA = 0xFFFF00FF;
const char FACE_NAME[] = "\xB5\xB8\xC0\xBD";  // the program's face name, in code page 949
}  // namespace

class Font : public D3DTest {
protected:
    void SetUp() override
    {
        PinTestFonts(std::filesystem::exists(TEST_FONTS_NANUM_DIR));
        D3DTest::SetUp();
        ASSERT_EQ(D3DXCreateFontA(m_pDevice, 12, 0, FW_BOLD, 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, FACE_NAME, &m_pFont),
                  D3D_OK);
    }
    void TearDown() override
    {
        if (m_pFont)
            m_pFont->Release();
        D3DTest::TearDown();
    }

    std::vector<std::uint32_t> Text(const char* pszText, RECT rect, DWORD dwFormat, D3DCOLOR dwColor,
                                    INT* pnHeight = nullptr)
    {
        return Frame(BLACK, [&] {
            const INT n = m_pFont->DrawTextA(m_pSprite, pszText, -1, &rect, dwFormat, dwColor);
            if (pnHeight)
                *pnHeight = n;
        });
    }

    ID3DXFont* m_pFont = nullptr;
};

TEST_F(Font, TextStartsAtTheRectanglesTopLeftInItsColour)
{
    INT nHeight = 0;
    const auto aFrame = Text("Count > 3 < MAX = 19", {40, 380, 640, 480}, 0, MAGENTA, &nHeight);
    EXPECT_GE(nHeight, 12);
    EXPECT_LE(nHeight, 14) << "a 12-pixel cell";
    const Bounds b = Covered(aFrame, BLACK);
    ASSERT_GE(b.nRight, 0) << "nothing drawn";
    EXPECT_GE(b.nLeft, 40);
    EXPECT_LE(b.nLeft, 42);
    EXPECT_GE(b.nTop, 380);
    EXPECT_LE(b.nTop, 384);
    EXPECT_LE(b.nBottom, 380 + nHeight) << "within the cell, give or take a pixel of overhang";
    // Coverage scales the colour's alpha only: over black, red equals blue and green stays 0.
    bool bFull = false;
    for (std::uint32_t n : aFrame) {
        ASSERT_EQ((n >> 16) & 0xFF, n & 0xFF);
        ASSERT_EQ((n >> 8) & 0xFF, 0u);
        bFull = bFull || n == MAGENTA;
    }
    EXPECT_TRUE(bFull) << "fully covered pixels take the colour exactly";
}

TEST_F(Font, TextIsClippedToItsRectangleUnlessToldNotTo)
{
    const char* pszText = "WWWWWWWWWW";
    EXPECT_LT(Covered(Text(pszText, {100, 100, 130, 480}, 0, MAGENTA), BLACK).nRight, 130);
    EXPECT_GE(Covered(Text(pszText, {100, 100, 130, 480}, 0, MAGENTA), BLACK).nRight, 120);
    EXPECT_GT(Covered(Text(pszText, {100, 100, 130, 480}, DT_NOCLIP, MAGENTA), BLACK).nRight, 130);
    EXPECT_LT(Covered(Text(pszText, {100, 100, 640, 105}, 0, MAGENTA), BLACK).nBottom, 105);
    // Beyond the back buffer's right edge nothing is drawn, and nothing breaks.
    EXPECT_LT(Covered(Text(pszText, {600, 100, 900, 480}, DT_NOCLIP, MAGENTA), BLACK).nRight, 640);
    EXPECT_LT(Covered(Text(pszText, {640, 100, 900, 480}, 0, MAGENTA), BLACK).nRight, 0);
}

TEST_F(Font, GlyphsJoinTheBatchWithTheSpritesTransform)
{
    const Bounds plain = Covered(Text("[3/4]", {0, 400, 640, 480}, 0, MAGENTA), BLACK);
    IDirect3DTexture9* pWhite = MakeSolid(W, H, 0xFFFFFFFF, D3DFMT_X8R8G8B8);
    // The text moved by (10, -20), the identity restored after it.
    auto drawShifted = [&] {
        D3DXMATRIX mat;
        D3DXMatrixIdentity(&mat);
        mat._41 = 10.0f;
        mat._42 = -20.0f;
        m_pSprite->SetTransform(&mat);
        RECT rect{0, 400, 640, 480};
        m_pFont->DrawTextA(m_pSprite, "[3/4]", -1, &rect, 0, MAGENTA);
        D3DXMatrixIdentity(&mat);
        m_pSprite->SetTransform(&mat);
    };
    const auto aFrame = Frame(BLACK, [&] {
        drawShifted();
        RECT rect{0, 400, 640, 480};
        // Drawn later in the same batch: covers the text, which was only queued.
        const D3DXVECTOR3 pos(0.0f, 0.0f, 0.0f);
        m_pSprite->Draw(pWhite, nullptr, nullptr, &pos, 0xFFFFFFFF);
        m_pFont->DrawTextA(m_pSprite, "[3/4]", 3, &rect, 0, 0xFF00FF00);  // "[3/" alone
    });
    const Bounds moved = Covered(aFrame, 0xFFFFFFFF);
    ASSERT_GE(plain.nRight, 0);
    EXPECT_EQ(moved.nLeft, plain.nLeft) << "the later text is drawn untransformed, over the white";
    EXPECT_EQ(moved.nTop, plain.nTop);
    EXPECT_LT(moved.nRight, plain.nRight);
    pWhite->Release();

    // The translated text alone.
    const auto aShifted = Frame(BLACK, drawShifted);
    const Bounds s = Covered(aShifted, BLACK);
    EXPECT_EQ(s.nLeft, plain.nLeft + 10);
    EXPECT_EQ(s.nTop, plain.nTop - 20);
    EXPECT_EQ(s.nRight, plain.nRight + 10);
}

TEST_F(Font, WithoutASpriteTextIsDrawnAtOnce)
{
    RECT rect{10, 10, 640, 480};
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, BLACK, 1.0f, 0), D3D_OK);
    EXPECT_GT(m_pFont->DrawTextA(nullptr, "Hello", -1, &rect, 0, MAGENTA), 0);
    EXPECT_GE(Covered(Presented(), BLACK).nRight, 10);

    EXPECT_EQ(m_pFont->DrawTextA(nullptr, "Hello", -1, nullptr, 0, MAGENTA), 0) << "no rectangle";
    EXPECT_EQ(m_pFont->DrawTextA(m_pSprite, "Hello", -1, &rect, 0, MAGENTA), 0) << "sprite not begun";
}

TEST_F(Font, KoreanTextIsDecodedFromCodePage949)
{
    if (!std::filesystem::exists(TEST_FONTS_NANUM_DIR))
        SKIP_OR_FAIL(std::string("no Korean font in ") + TEST_FONTS_NANUM_DIR + " (fonts-nanum, in the build set)");
    // The default character set falls back to a Latin face; Korean needs asking for.
    m_pFont->Release();
    m_pFont = nullptr;
    ASSERT_EQ(D3DXCreateFontA(m_pDevice, 12, 0, FW_BOLD, 0, FALSE, HANGUL_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, FACE_NAME, &m_pFont),
              D3D_OK);
    const auto aFrame = Text(FACE_NAME, {50, 50, 640, 480}, 0, MAGENTA);
    const Bounds b = Covered(aFrame, BLACK);
    ASSERT_GE(b.nRight, 0);
    EXPECT_GT(b.nRight - b.nLeft, 12) << "two syllables, not four replacement characters' worth of nothing";
}

TEST_F(Font, ASteadyFrameRasterisesAndAllocatesNothing)
{
    IDirect3DTexture9* pBack = MakeSolid(W, H, 0xFF203040, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* pLamp = MakeSolid(46, 23, 0x80FFFFFF);
    char szText[128];
    auto frame = [&] {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, BLACK, 1.0f, 0);
        m_pDevice->BeginScene();
        m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
        const D3DXVECTOR3 pos(0.0f, 0.0f, 0.0f);
        m_pSprite->Draw(pBack, nullptr, nullptr, &pos, 0xFFFFFFFF);
        for (int i = 0; i < 200; i++) {
            D3DXMATRIX mat;
            D3DXMatrixIdentity(&mat);
            mat._41 = static_cast<float>(80 + 24 * (i % 20));
            mat._42 = static_cast<float>(120 + 24 * (i / 20));
            m_pSprite->SetTransform(&mat);
            const RECT src{23 * (i % 2), 0, 23 * (i % 2) + 23, 23};
            m_pSprite->Draw(pLamp, &src, nullptr, nullptr, 0xFFFFFFFF);
        }
        D3DXMATRIX mat;
        D3DXMatrixIdentity(&mat);
        m_pSprite->SetTransform(&mat);
        for (int k = 0; k < 19; k++) {
            RECT rect{40 * k, 400, 640, 480};
            std::snprintf(szText, sizeof szText, "[%d/%d]", k % 20, k % 10);
            m_pFont->DrawTextA(m_pSprite, szText, -1, &rect, 0, 0xFF00FF00);
        }
        RECT rect{40, 380, 640, 480};
        m_pFont->DrawTextA(m_pSprite, "Count > 0 < MAX = 19", -1, &rect, 0, MAGENTA);
        m_pSprite->End();
        m_pDevice->EndScene();
        m_pDevice->Present(nullptr, nullptr, NULL, nullptr);
    };
    const std::size_t nCold = AllocationCount();
    frame();
    EXPECT_GT(AllocationCount(), nCold) << "the first frame caches glyphs: the counter must see it";
    const int nRasterised = DXFontRasterisedCount(m_pFont);
    EXPECT_GT(nRasterised, 0);
    const std::size_t nAllocations = AllocationCount();
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_EQ(DXFontRasterisedCount(m_pFont), nRasterised);
    EXPECT_EQ(AllocationCount(), nAllocations);
    pBack->Release();
    pLamp->Release();
}

// The compositor's two widths of row loop give the same text: translucent and
// opaque colours over a busy picture, glyphs across a band of rows and cut by
// the target's right edge.
TEST_F(Font, TextIsTheSameThroughBothWidthsOfRowLoop)
{
    if (!D9UseWideVectors(true))
        SKIP_OR_FAIL("no 256-bit integer vectors on this processor");
    std::vector<std::uint32_t> aPicture;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            aPicture.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 7 % 256) << 16 |
                               static_cast<std::uint32_t>(y * 3 % 256) << 8 | static_cast<std::uint32_t>((x ^ y) % 256));
    IDirect3DTexture9* pPicture = MakeTexture(W, H, aPicture);
    auto frame = [&] {
        return Frame(BLACK, [&] {
            const D3DXVECTOR3 pos(0.0f, 0.0f, 0.0f);
            m_pSprite->Draw(pPicture, nullptr, nullptr, &pos, 0xFFFFFFFF);
            for (const auto& [x, y, dwColor] : {std::tuple{40, 380, MAGENTA}, std::tuple{3, 25, 0x80FF00FFu},
                                                std::tuple{590, 200, 0xC000FF00u}, std::tuple{597, 300, 0xFF00FF00u}}) {
                RECT rect{x, y, x + 200, y + 40};
                m_pFont->DrawTextA(m_pSprite, "Count > 7 < MAX = 19 [3/4]", -1, &rect, DT_NOCLIP, dwColor);
            }
        });
    };
    const auto aWide = frame();
    D9UseWideVectors(false);
    const auto aNarrow = frame();
    D9UseWideVectors(true);
    pPicture->Release();
    ASSERT_NE(aWide, aPicture) << "the text must show";
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            ASSERT_EQ(At(aWide, x, y), At(aNarrow, x, y)) << x << "," << y;
}
