// Frames composed only where their batch changed, against the same frames
// composed whole: a long run of small random edits of a scene (cells,
// glyphs, scaled and turned sprites, rewritten texels, clears) must give
// the same pixels, frame for frame.
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "d3d_fixture.h"
#include "fonts.h"

namespace {

// One thing the scene draws.
struct Piece {
    enum Kind { CELL, TURNED, TEXT } eKind = CELL;
    int nCell = 0;  // which cell of the sheet
    float fX = 0, fY = 0;
    float fScale = 1, fTurn = 0;
    D3DCOLOR dwColor = 0xFFFFFFFF;
    std::string sText;
};

struct Scene {
    bool bBackground = true;
    D3DCOLOR dwClear = 0xFF000000;
    std::vector<Piece> aPieces;
};

constexpr int CELL = 23, CELLS = 4;

// A sheet of round, soft-edged cells, each its own colour: opaque middles,
// translucent rims and clear corners. nStyle varies the colours.
std::vector<std::uint32_t> Sheet(int nStyle)
{
    std::vector<std::uint32_t> a;
    for (int y = 0; y < CELL; y++)
        for (int x = 0; x < CELL * CELLS; x++) {
            const int nCell = x / CELL, u = x % CELL - CELL / 2, v = y - CELL / 2;
            const int nDist = u * u + v * v;
            const std::uint32_t nAlpha = nDist < 64 ? 255 : nDist < 121 ? static_cast<std::uint32_t>(255 - 2 * nDist) : 0;
            a.push_back(nAlpha << 24 | static_cast<std::uint32_t>(40 * nCell + 30 * nStyle) % 256 << 16 |
                        static_cast<std::uint32_t>(7 * x + nStyle) % 256 << 8 | static_cast<std::uint32_t>(11 * y) % 256);
        }
    return a;
}

// A device with its own sheet, background and font, drawing scenes.
class Painter {
public:
    Painter(IDirect3D9* pD3D, int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight)
    {
        D3DPRESENT_PARAMETERS pp = HeadlessPresentParams(nWidth, nHeight);
        EXPECT_EQ(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, NULL, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                     &pp, &m_pDevice),
                  D3D_OK);
        if (m_pDevice == nullptr)
            return;
        EXPECT_EQ(D3DXCreateSprite(m_pDevice, &m_pSprite), D3D_OK);
        EXPECT_EQ(D3DXCreateFontA(m_pDevice, 12, 0, FW_BOLD, 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "sans-serif", &m_pFont),
                  D3D_OK);
        std::vector<std::uint32_t> aBack;
        for (int y = 0; y < nHeight; y++)
            for (int x = 0; x < nWidth; x++)
                aBack.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 3 % 256) << 16 |
                                static_cast<std::uint32_t>(y * 5 % 256) << 8 | static_cast<std::uint32_t>((x ^ y) % 256));
        m_pBackground = MakeTextureOn(m_pDevice, nWidth, nHeight, aBack, D3DFMT_X8R8G8B8);
        m_pSheet = MakeTextureOn(m_pDevice, CELL * CELLS, CELL, Sheet(0), D3DFMT_A8R8G8B8);
    }
    ~Painter()
    {
        for (IUnknown* p : {static_cast<IUnknown*>(m_pSheet), static_cast<IUnknown*>(m_pBackground),
                            static_cast<IUnknown*>(m_pFont), static_cast<IUnknown*>(m_pSprite),
                            static_cast<IUnknown*>(m_pDevice)})
            if (p != nullptr)
                p->Release();
    }
    bool Ok() const { return m_pSheet != nullptr && m_pBackground != nullptr && m_pFont != nullptr; }

    void RewriteSheet(int nStyle) { WriteTexels(m_pSheet, CELL * CELLS, CELL, Sheet(nStyle)); }

    // The scene, presented; the frame as presented.
    const std::uint32_t* Paint(const Scene& scene)
    {
        EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, scene.dwClear, 1.0f, 0), D3D_OK);
        EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
        EXPECT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        if (scene.bBackground)
            m_pSprite->Draw(m_pBackground, nullptr, nullptr, nullptr, 0xFFFFFFFF);
        for (const Piece& piece : scene.aPieces) {
            if (piece.eKind == Piece::TEXT) {
                RECT rect = {static_cast<LONG>(piece.fX), static_cast<LONG>(piece.fY), m_nWidth, m_nHeight};
                m_pFont->DrawTextA(m_pSprite, piece.sText.c_str(), -1, &rect, 0, piece.dwColor);
                continue;
            }
            const RECT src = {CELL * piece.nCell, 0, CELL * piece.nCell + CELL, CELL};
            D3DXMATRIX mat;
            const D3DXVECTOR2 centre(static_cast<float>(CELL / 2), static_cast<float>(CELL / 2)), scaling(piece.fScale, piece.fScale), at(piece.fX, piece.fY);
            D3DXMatrixTransformation2D(&mat, &centre, 0.0f, &scaling, &centre, piece.fTurn, &at);
            m_pSprite->SetTransform(&mat);
            m_pSprite->Draw(m_pSheet, &src, nullptr, nullptr, piece.dwColor);
            D3DXMatrixIdentity(&mat);
            m_pSprite->SetTransform(&mat);
        }
        EXPECT_EQ(m_pSprite->End(), D3D_OK);
        EXPECT_EQ(m_pDevice->EndScene(), D3D_OK);
        EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, NULL, nullptr), D3D_OK);
        return D9PresentedFrame(m_pDevice, nullptr, nullptr);
    }

private:
    int m_nWidth, m_nHeight;
    IDirect3DDevice9* m_pDevice = nullptr;
    ID3DXSprite* m_pSprite = nullptr;
    ID3DXFont* m_pFont = nullptr;
    IDirect3DTexture9* m_pBackground = nullptr;
    IDirect3DTexture9* m_pSheet = nullptr;
};

// A piece somewhere on the target or a little off it.
Piece RandomPiece(std::mt19937& rng, int nWidth, int nHeight)
{
    auto pick = [&rng](int n0, int n1) { return std::uniform_int_distribution<int>(n0, n1)(rng); };
    Piece piece;
    piece.eKind = static_cast<Piece::Kind>(pick(0, 9) < 7 ? Piece::CELL : pick(0, 1) ? Piece::TURNED : Piece::TEXT);
    piece.nCell = pick(0, CELLS - 1);
    piece.fX = static_cast<float>(pick(-30, nWidth + 5));
    piece.fY = static_cast<float>(pick(-30, nHeight + 5));
    if (piece.eKind == Piece::TURNED) {
        piece.fScale = std::uniform_real_distribution<float>(0.5f, 3.0f)(rng);
        piece.fTurn = std::uniform_real_distribution<float>(-3.2f, 3.2f)(rng);
    }
    if (pick(0, 3) == 0)
        piece.dwColor = static_cast<D3DCOLOR>(pick(0, 0x7FFFFFFF)) | 0x40000000u;
    char szText[32];
    std::snprintf(szText, sizeof szText, "[%d/%d]", pick(0, 999), pick(0, 99));
    piece.sText = szText;
    return piece;
}

class PartialFrames : public D3DTest, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Widths, PartialFrames, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Wide" : "Narrow"; });

}  // namespace

TEST_P(PartialFrames, EqualWholeCompositionsThroughRandomEdits)
{
    PinTestFonts();
    const bool bWide = D9UseWideVectors(GetParam());
    if (GetParam() && !bWide)
        SKIP_OR_FAIL("this processor has no 256-bit vectors");
    // An odd size, so that rectangles meet the target's edges unevenly.
    constexpr int nWidth = 331, nHeight = 219;
    Painter partial(m_pD3D, nWidth, nHeight), whole(m_pD3D, nWidth, nHeight);
    ASSERT_TRUE(partial.Ok() && whole.Ok());

    std::mt19937 rng(20261218);
    auto pick = [&rng](int n0, int n1) { return std::uniform_int_distribution<int>(n0, n1)(rng); };
    Scene scene;
    for (int i = 0; i < 60; i++)
        scene.aPieces.push_back(RandomPiece(rng, nWidth, nHeight));
    // Last, as the game's count: a text whose length changes.
    Piece count;
    count.eKind = Piece::TEXT;
    count.fX = 40;
    count.fY = 180;
    scene.aPieces.push_back(count);
    int nStyle = 0;
    for (int nFrame = 0; nFrame < 600; nFrame++) {
        std::string sEdits;
        if (nFrame % 7 == 0 && scene.aPieces.back().eKind == Piece::TEXT)
            scene.aPieces.back().sText = "Count > " + std::to_string(pick(0, 1) ? pick(0, 9) : pick(10, 99999));
        for (int nEdit = pick(0, 3); nEdit > 0; nEdit--) {
            const int nOp = pick(0, 19);
            Piece& piece = scene.aPieces[static_cast<std::size_t>(pick(0, static_cast<int>(scene.aPieces.size()) - 1))];
            sEdits += ' ';
            sEdits += std::to_string(nOp);
            if (nOp < 6) {
                piece.nCell = (piece.nCell + 1) % CELLS;  // a lamp toggled
            } else if (nOp < 9) {
                piece.fX += static_cast<float>(pick(-40, 40));
                piece.fY += static_cast<float>(pick(-40, 40));
            } else if (nOp < 11) {
                piece.dwColor = pick(0, 1) ? 0xFFFFFFFFu : static_cast<D3DCOLOR>(pick(0, 0x7FFFFFFF)) | 0x80000000u;
            } else if (nOp < 13) {
                piece.sText = std::to_string(pick(0, 99999));
                piece.fTurn += 0.25f;
            } else if (nOp == 13) {
                scene.aPieces.insert(scene.aPieces.begin() + pick(0, static_cast<int>(scene.aPieces.size())),
                                     RandomPiece(rng, nWidth, nHeight));
            } else if (nOp == 14 && scene.aPieces.size() > 1) {
                // Half the time the last, whose pixels no later item covers again.
                scene.aPieces.erase(pick(0, 1) ? scene.aPieces.end() - 1
                                               : scene.aPieces.begin() + pick(0, static_cast<int>(scene.aPieces.size()) - 1));
            } else if (nOp == 15) {
                nStyle++;
                partial.RewriteSheet(nStyle);
                whole.RewriteSheet(nStyle);
            } else if (nOp == 16) {
                scene.bBackground = !scene.bBackground;
            } else if (nOp == 17) {
                scene.dwClear = pick(0, 1) ? 0xFF000000u : 0xFF3060A0u;
            } else if (nOp == 18) {
                piece.eKind = Piece::TURNED;
                piece.fScale = std::uniform_real_distribution<float>(0.5f, 3.0f)(rng);
            }  // 19: the same frame again
        }
        const std::uint32_t* pPartial = partial.Paint(scene);
        D9RecomposeChangesOnly(false);
        const std::uint32_t* pWhole = whole.Paint(scene);
        D9RecomposeChangesOnly(true);
        ASSERT_NE(pPartial, nullptr);
        ASSERT_NE(pWhole, nullptr);
        for (int y = 0; y < nHeight; y++)
            for (int x = 0; x < nWidth; x++) {
                const std::size_t i = static_cast<std::size_t>(y) * nWidth + x;
                ASSERT_EQ(pPartial[i], pWhole[i]) << "frame " << nFrame << " after edits" << sEdits << ", pixel " << x
                                                  << "," << y;
            }
    }
    D9UseWideVectors(true);
}
