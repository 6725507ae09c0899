// The floor for the game's start-up: a bare SDL2 program that opens a window
// of the game's size, presents one 640 x 480 frame on it the way the layer
// would (a GPU renderer where there is a render node, the window's surface
// otherwise) and waits to be ended. It runs on X11 or Wayland.
//
//   bench_bare_window <title>
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

bool HasRenderNode()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    // SDL's Wayland driver backs a window surface only with a GL texture;
    // elsewhere the surface is plain memory, as the layer's are.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") != 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* pWindow =
        SDL_CreateWindow(argc > 1 ? argv[1] : "bare", 100, 100, 648, 514, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (pWindow == nullptr)
        return 1;

    std::vector<std::uint32_t> aFrame(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            aFrame[static_cast<std::size_t>(y) * 640 + x] = 0xFF000000u | static_cast<std::uint32_t>(x / 3) << 16 |
                                                            static_cast<std::uint32_t>(y / 2) << 8 | 0x60;
    SDL_Renderer* pRenderer = HasRenderNode() ? SDL_CreateRenderer(pWindow, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (pRenderer != nullptr) {
        SDL_Texture* pTexture =
            SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
        SDL_UpdateTexture(pTexture, nullptr, aFrame.data(), 640 * 4);
        SDL_RenderCopy(pRenderer, pTexture, nullptr, nullptr);
        SDL_RenderPresent(pRenderer);
    } else {
        SDL_Surface* pFrame =
            SDL_CreateRGBSurfaceWithFormatFrom(aFrame.data(), 640, 480, 32, 640 * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* pTarget = SDL_GetWindowSurface(pWindow);
        if (pFrame == nullptr || pTarget == nullptr)
            return 1;
        SDL_BlitScaled(pFrame, nullptr, pTarget, nullptr);
        SDL_UpdateWindowSurface(pWindow);
    }

    SDL_Event ev;
    while (SDL_WaitEvent(&ev))
        if (ev.type == SDL_QUIT)
            break;
    SDL_Quit();
    return 0;
}
