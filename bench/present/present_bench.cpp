// Presenting a changed 640 x 480 frame onto a window-sized surface in memory:
// the layer's stretch against a copy of one frame of the surface's size, and
// against SDL2's own software renderer stretching the same frame onto the
// same surface with linear filtering.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "d9_stretch.h"
#include "fastest.h"

namespace {

constexpr int W = 640, H = 480;

struct Figures {
    double dOurs = 1e30, dCopy = 1e30, dSdl = 1e30;
};

// The three taken in turn over rounds that span the host's slow spells.
Figures Measure(int nWidth, int nHeight, int nRounds)
{
    // Two frames that differ everywhere, so that every present is of a changed frame.
    std::vector<std::uint32_t> aFrames[2];
    for (int f = 0; f < 2; f++)
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                aFrames[f].push_back(0xFF000000u | static_cast<std::uint32_t>((x + 7 * f) * 255 / W) << 16 |
                                     static_cast<std::uint32_t>(y * 255 / H) << 8 |
                                     static_cast<std::uint32_t>((x ^ y) & 0xFF));
    // The format of an X11 window's surface.
    SDL_Surface* pSurface = SDL_CreateRGBSurfaceWithFormat(0, nWidth, nHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* pRenderer = pSurface ? SDL_CreateSoftwareRenderer(pSurface) : nullptr;
    SDL_Texture* pTexture =
        pRenderer ? SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, W, H) : nullptr;
    Figures best;
    if (pTexture == nullptr) {
        std::fprintf(stderr, "bench_present: no SDL software renderer: %s\n", SDL_GetError());
        return best;
    }
    SDL_SetTextureScaleMode(pTexture, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(pTexture, SDL_BLENDMODE_NONE);
    SDL_UpdateTexture(pTexture, nullptr, aFrames[0].data(), W * 4);

    const std::size_t nPixels = static_cast<std::size_t>(nWidth) * nHeight;
    std::vector<std::uint32_t> aCopyFrom(nPixels, 0xFF102030u), aCopyTo(nPixels);
    D9Stretch stretch;
    int nFrame = 0;
    auto ours = [&] {
        stretch.Run(aFrames[++nFrame & 1].data(), W, H, W, static_cast<std::uint32_t*>(pSurface->pixels), nWidth,
                    nHeight, pSurface->pitch / 4, 0, nHeight);
    };
    auto copy = [&] { std::memcpy(aCopyTo.data(), aCopyFrom.data(), nPixels * 4); };
    auto sdl = [&] {
        SDL_RenderCopy(pRenderer, pTexture, nullptr, nullptr);
        SDL_RenderFlush(pRenderer);
    };
    for (int nRound = 0; nRound < nRounds; nRound++) {
        best.dOurs = std::min(best.dOurs, BenchFastest(ours, 4));
        best.dCopy = std::min(best.dCopy, BenchFastest(copy, 4));
        best.dSdl = std::min(best.dSdl, BenchFastest(sdl, 2));
    }
    SDL_DestroyTexture(pTexture);
    SDL_DestroyRenderer(pRenderer);
    SDL_FreeSurface(pSurface);
    return best;
}

}  // namespace

int main()
{
    const Figures k4 = Measure(3840, 2160, 40), p1080 = Measure(1920, 1080, 40);
    std::printf("fastest presents of 40 interleaved rounds onto 3840 x 2160: ours %.0f us, copy %.0f us, "
                "SDL software %.0f us; onto 1920 x 1080: ours %.0f us, copy %.0f us, SDL software %.0f us\n",
                k4.dOurs, k4.dCopy, k4.dSdl, p1080.dOurs, p1080.dCopy, p1080.dSdl);
    std::printf("present/4k copy-bound ratio: %.2f\n", k4.dOurs / k4.dCopy);
    std::printf("present/4k sdl-software ratio: %.2f\n", k4.dOurs / k4.dSdl);
    std::printf("present/1080p copy-bound ratio: %.2f\n", p1080.dOurs / p1080.dCopy);
    return 0;
}
