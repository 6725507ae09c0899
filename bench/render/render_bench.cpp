// The program's frame on the headless software device, against a one-frame
// copy and against the same frame composed by SDL's software renderer. Also
// the lamp blits alone, hand-written against pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "alloc_count.h"
#include "board.h"
#include "d9_raster.h"
#include "d9_testing.h"
#include "d9_texture.h"
#include "fastest.h"
#include "graphics.h"
#include "layout.h"
#include "texels.h"
#include "text.h"
#include "w32_testing.h"

HWND g_hWnd = NULL;  // no window: the device presents off-screen

namespace fs = std::filesystem;


namespace {

constexpr int W = 640, H = 480;
int SwallowBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// ---- The program's graphics, set up once, on the largest board

void SetUpProgram()
{
    W32SetMessageBoxHook(SwallowBox);
    fs::current_path(BW_ASSETS_DIR);  // the program reads its pictures from there
    InitD3D();
    if (g_pd3dDevice == nullptr || g_pTexBackground == nullptr || g_pTexLamp == nullptr || g_pFont == nullptr) {
        std::fprintf(stderr, "bench_render: the graphics did not start\n");
        std::exit(1);
    }
    g_nCols = 20;
    g_nRows = 10;
    g_nMoves = 19;
    for (int i = 0; i < g_nCols; i++)
        for (int j = 0; j < g_nRows; j++)
            g_anLamp[i][j] = (i * 7 + j * 3) % 5 < 2;
    for (int k = 0; k < g_nMoves; k++) {
        g_anMoveX[k] = (k * 3) % g_nCols;
        g_anMoveY[k] = (k * 5) % g_nRows;
    }
    g_nCount = 7;
}

// ---- Benchmarks

// Every frame is the one after a click: a 3 x 3 block toggled and the count
// one higher (kept at two digits, so the text keeps its length). The device
// composes only where a frame differs from the one its buffer holds, and
// not at all when it repeats it; the peer below composes every frame whole.
void RenderChangedFrame()
{
    static int s_nFrame = 0;
    ToggleBlock(s_nFrame % 20, s_nFrame / 20 % 10);
    g_nCount = 10 + s_nFrame % 90;
    s_nFrame++;
    Render();
    benchmark::ClobberMemory();
}

// The same frames composed whole, as the peer composes them.
void RenderWholeFrame()
{
    D9RecomposeChangesOnly(false);
    RenderChangedFrame();
    D9RecomposeChangesOnly(true);
}

void BM_Render(benchmark::State& state)
{
    for (auto _ : state)
        RenderChangedFrame();
}

void BM_RenderWhole(benchmark::State& state)
{
    for (auto _ : state)
        RenderWholeFrame();
}

// An idle game: the same frame again and again.
void BM_RenderUnchanged(benchmark::State& state)
{
    for (auto _ : state) {
        Render();
        benchmark::ClobberMemory();
    }
}

void CopyOneFrame(std::vector<std::uint32_t>& a, std::vector<std::uint32_t>& b)
{
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
}

void BM_CopyBound(benchmark::State& state)
{
    std::vector<std::uint32_t> a(W * H, 0xFF102030), b(W * H);
    for (auto _ : state)
        CopyOneFrame(a, b);
}


// One text as an ARGB picture: coverage in alpha, the colour in RGB.
SDL_Texture* MakeTextTexture(SDL_Renderer* pRenderer, TxtFace& face, const char* pszText, std::uint32_t dwColor,
                             SDL_Rect* pRect)
{
    int nWidth = 0;
    for (const char* p = pszText; *p; p++)
        nWidth += face.Glyph(static_cast<char32_t>(*p)).nAdvance;
    const int nHeight = face.Ascent() + face.Descent();
    std::vector<std::uint32_t> a(static_cast<std::size_t>(std::max(nWidth, 1)) * nHeight, 0);
    int nPen = 0;
    for (const char* p = pszText; *p; p++) {
        const TxtGlyph& g = face.Glyph(static_cast<char32_t>(*p));
        for (int v = 0; v < g.nHeight; v++)
            for (int u = 0; u < g.nWidth; u++) {
                const int x = nPen + g.nLeft + u, y = face.Ascent() + g.nTop + v;
                if (x >= 0 && x < nWidth && y >= 0 && y < nHeight && g.pCoverage != nullptr)
                    a[static_cast<std::size_t>(y) * nWidth + x] =
                        static_cast<std::uint32_t>(g.pCoverage[v * g.nPitch + u]) << 24 | (dwColor & 0xFFFFFF);
            }
        nPen += g.nAdvance;
    }
    SDL_Texture* pTex =
        SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, std::max(nWidth, 1), nHeight);
    SDL_UpdateTexture(pTex, nullptr, a.data(), std::max(nWidth, 1) * 4);
    SDL_SetTextureBlendMode(pTex, SDL_BLENDMODE_BLEND);
    pRect->w = std::max(nWidth, 1);
    pRect->h = nHeight;
    return pTex;
}

// The same frame through SDL's own software renderer onto a surface in memory:
// the clear, the background, 200 lamp cells from the same sheet and the texts
// as images made beforehand, all blended as the sprite batch blends.
class SdlPeer {
public:
    SdlPeer()
    {
        m_pSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        m_pRenderer = m_pSurface ? SDL_CreateSoftwareRenderer(m_pSurface) : nullptr;
        if (m_pRenderer == nullptr)
            return;
        int nBw = 0, nBh = 0, nLw = 0, nLh = 0;
        const auto aBack = ReadTexels(g_pTexBackground, &nBw, &nBh);
        const auto aLamp = ReadTexels(g_pTexLamp, &nLw, &nLh);
        m_pBack = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, nBw, nBh);
        SDL_UpdateTexture(m_pBack, nullptr, aBack.data(), nBw * 4);
        SDL_SetTextureBlendMode(m_pBack, SDL_BLENDMODE_BLEND);  // as the sprite batch: alpha blending on for every draw
        m_pLamp = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, nLw, nLh);
        SDL_UpdateTexture(m_pLamp, nullptr, aLamp.data(), nLw * 4);
        SDL_SetTextureBlendMode(m_pLamp, SDL_BLENDMODE_BLEND);

        std::unique_ptr<TxtFace> pFace = TxtFace::Create(U"sans-serif", 12, 700, false);
        char szText[128];
        for (int k = 0; k <= g_nMoves && pFace; k++) {
            SDL_Rect rect{k < g_nMoves ? 40 * k : 40, k < g_nMoves ? 400 : 380, 0, 0};
            if (k < g_nMoves)
                std::snprintf(szText, sizeof szText, "[%d/%d]", g_anMoveX[k], g_anMoveY[k]);
            else
                std::snprintf(szText, sizeof szText, "Count > %d < MAX = %d", g_nCount, g_nMoves);
            m_apText.push_back(MakeTextTexture(m_pRenderer, *pFace, szText, k < g_nMoves ? 0xFF00FF00 : 0xFFFF00FF, &rect));
            m_aTextRect.push_back(rect);
        }
    }
    ~SdlPeer()
    {
        for (SDL_Texture* p : m_apText)
            SDL_DestroyTexture(p);
        if (m_pLamp)
            SDL_DestroyTexture(m_pLamp);
        if (m_pBack)
            SDL_DestroyTexture(m_pBack);
        if (m_pRenderer)
            SDL_DestroyRenderer(m_pRenderer);
        if (m_pSurface)
            SDL_FreeSurface(m_pSurface);
    }
    bool Ok() const { return m_pRenderer != nullptr; }

    void Frame()
    {
        SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
        SDL_RenderClear(m_pRenderer);
        SDL_RenderCopy(m_pRenderer, m_pBack, nullptr, nullptr);
        for (int i = 0; i < g_nCols; i++)
            for (int j = 0; j < g_nRows; j++) {
                int x = 0, y = 0;
                LampPosition(i, j, &x, &y);
                const SDL_Rect src{LAMP_SIZE * g_anLamp[i][j], 0, LAMP_SIZE, LAMP_SIZE};
                const SDL_Rect dst{x, y, LAMP_SIZE, LAMP_SIZE};
                SDL_RenderCopy(m_pRenderer, m_pLamp, &src, &dst);
            }
        for (std::size_t k = 0; k < m_apText.size(); k++)
            SDL_RenderCopy(m_pRenderer, m_apText[k], nullptr, &m_aTextRect[k]);
        SDL_RenderFlush(m_pRenderer);
        benchmark::DoNotOptimize(m_pSurface->pixels);
        benchmark::ClobberMemory();
    }

private:
    SDL_Surface* m_pSurface = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pBack = nullptr;
    SDL_Texture* m_pLamp = nullptr;
    std::vector<SDL_Texture*> m_apText;
    std::vector<SDL_Rect> m_aTextRect;
};

void BM_SdlSoftware(benchmark::State& state)
{
    SdlPeer peer;
    if (!peer.Ok()) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    for (auto _ : state)
        peer.Frame();
}

// Each of the three timed call by call, in short rounds taken in turn, and
// the fastest call of each kept: a shared host's noise only ever slows a
// call, and its speed drifts up to twice over spells of several seconds, so
// the three are compared at the same moments and at their best, over a
// quarter of a minute or so. Each round starts with two
// untimed calls, the device's two buffers' worth: the round before ran
// another of the three, whose buffers pushed this one's out of the caches,
// and a running game keeps both of its buffers warm.
struct Interleaved {
    double dRender = 0, dWhole = 0, dCopy = 0, dSdl = 0;
};
constexpr int ROUNDS = 400;

Interleaved MeasureInterleaved()
{
    std::vector<std::uint32_t> a(W * H, 0xFF102030), b(W * H);
    SdlPeer peer;
    Interleaved best{1e30, 1e30, 1e30, 1e30};
    for (int nRound = 0; nRound < ROUNDS; nRound++) {
        best.dRender = std::min(best.dRender, BenchFastest(RenderChangedFrame, 20));
        best.dWhole = std::min(best.dWhole, BenchFastest(RenderWholeFrame, 20));
        best.dCopy = std::min(best.dCopy, BenchFastest([&] { CopyOneFrame(a, b); }, 20));
        if (peer.Ok())
            best.dSdl = std::min(best.dSdl, BenchFastest([&] { peer.Frame(); }, 5));
    }
    return best;
}

// The frame's lamp blits alone: 200 cells of the keyed sheet over a 640 x 480 target.
void BM_LampsHandWritten(benchmark::State& state)
{
    std::vector<std::uint32_t> aTarget(W * H, 0xFF202020);
    const D9Target target{aTarget.data(), W, H, W};
    D9Texture* pTex = D9Texture::From(g_pTexLamp);
    for (auto _ : state) {
        for (int i = 0; i < 200; i++) {
            D9DrawItem item;
            item.pTexture = pTex;
            item.nSrcLeft = 23 * (i % 2);
            item.nSrcRight = item.nSrcLeft + 23;
            item.nSrcBottom = 23;
            item.xf.tx = static_cast<float>(80 + 24 * (i % 20) - item.nSrcLeft);
            item.xf.ty = static_cast<float>(120 + 24 * (i / 20));
            D9DrawOne(target, item, true);
        }
        benchmark::ClobberMemory();
    }
}

void BM_LampsPixman(benchmark::State& state)
{
    std::vector<std::uint32_t> aTarget(W * H, 0xFF202020);
    int nLw = 0, nLh = 0;
    auto aLamp = ReadTexels(g_pTexLamp, &nLw, &nLh);
    for (std::uint32_t& t : aLamp) {  // pixman composites premultiplied colour
        const std::uint32_t a = t >> 24;
        auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        t = a << 24 | mul((t >> 16) & 0xFF) << 16 | mul((t >> 8) & 0xFF) << 8 | mul(t & 0xFF);
    }
    pixman_image_t* pDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, aTarget.data(), W * 4);
    pixman_image_t* pSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, nLw, nLh, aLamp.data(), nLw * 4);
    for (auto _ : state) {
        for (int i = 0; i < 200; i++)
            pixman_image_composite32(PIXMAN_OP_OVER, pSrc, nullptr, pDst, 23 * (i % 2), 0, 0, 0, 80 + 24 * (i % 20),
                                     120 + 24 * (i / 20), 23, 23);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(pSrc);
    pixman_image_unref(pDst);
}


}  // namespace

BENCHMARK(BM_Render)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlSoftware)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LampsHandWritten)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LampsPixman)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SetUpProgram();
    benchmark::RunSpecifiedBenchmarks();

    for (int i = 0; i < 10; i++)
        Render();
    const std::size_t nBefore = AllocationCount();
    for (int i = 0; i < 1000; i++)
        i % 2 ? RenderChangedFrame() : RenderWholeFrame();
    const std::size_t nSteady = AllocationCount() - nBefore;

    const Interleaved best = MeasureInterleaved();
    std::printf("\nfastest frames of %d interleaved rounds: Render %.1f us (composed whole %.1f us), copy %.1f us, "
                "SDL software %.0f us\n",
                ROUNDS, best.dRender, best.dWhole, best.dCopy, best.dSdl);
    std::printf("render/copy-bound ratio: %.2f\n", best.dRender / best.dCopy);
    std::printf("render/whole-frame copy-bound ratio: %.2f\n", best.dWhole / best.dCopy);
    std::printf("render/sdl-software ratio: %.2f\n", best.dWhole / best.dSdl);
    std::printf("render/steady-state allocations: %zu\n", nSteady);

    Cleanup();
    benchmark::Shutdown();
    return 0;
}
