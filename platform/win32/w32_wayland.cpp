// Wayland beneath SDL: window surfaces in shared memory of the layer's own,
// attached to the wl_surface SDL made for the window.
#include "w32_wayland.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "w32_log.h"

namespace {

// One buffer on screen, one the compositor has not let go of yet, and one
// to draw in: a compositor that reads a buffer until the next one replaces
// it (wlroots' software renderer) needs the third only when frames follow
// each other faster than it takes them in.
constexpr int BUFFERS = 3;
constexpr int STALE_BANDS = 8;

struct W32WlBuffer {
    wl_buffer* pBuffer = nullptr;
    void* pMemory = nullptr;
    std::size_t nBytes = 0;
    bool bBusy = false;  // attached, and not yet released by the compositor
    // The rows [top, bottom) in which it lacks the latest frame. A buffer
    // left out of a few frames catches up by copying only those.
    int anTop[STALE_BANDS] = {};
    int anBottom[STALE_BANDS] = {};
    int nStale = 0;
    bool bAllStale = true;
};

struct W32WlWindow {
    SDL_Window* pWindow = nullptr;
    wl_surface* pSurface = nullptr;  // SDL's; it can change when SDL recreates the window
    int nWidth = 0;                  // of the buffers, in pixels
    int nHeight = 0;
    std::array<W32WlBuffer, BUFFERS> aBuffers;
    int nFront = -1;                 // the buffer attached last
    int nBack = -1;                  // the buffer handed out to draw in
    SDL_Surface* pView = nullptr;    // the back buffer, seen as an SDL surface
    bool bOnScreen = false;          // the compositor shows a buffer of ours
};

wl_display* g_pDisplay = nullptr;
wl_event_queue* g_pQueue = nullptr;  // ours, so that SDL's pump never runs our listeners
wl_registry* g_pRegistry = nullptr;
wl_shm* g_pShm = nullptr;
bool g_bLoggedNoShm = false;
std::vector<std::unique_ptr<W32WlWindow>> g_aWindows;

void W32OnGlobal(void*, wl_registry* pRegistry, uint32_t nName, const char* pszInterface, uint32_t)
{
    if (g_pShm == nullptr && std::strcmp(pszInterface, wl_shm_interface.name) == 0)
        g_pShm = static_cast<wl_shm*>(wl_registry_bind(pRegistry, nName, &wl_shm_interface, 1));
}

void W32OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener g_registryListener = {W32OnGlobal, W32OnGlobalRemove};

void W32OnRelease(void* pData, wl_buffer*)
{
    static_cast<W32WlBuffer*>(pData)->bBusy = false;
}

const wl_buffer_listener g_bufferListener = {W32OnRelease};

bool W32WaylandInfo(SDL_Window* pWindow, wl_display** ppDisplay, wl_surface** ppSurface)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (pWindow == nullptr || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
        info.info.wl.display == nullptr || info.info.wl.surface == nullptr)
        return false;
    *ppDisplay = info.info.wl.display;
    *ppSurface = info.info.wl.surface;
    return true;
}

// The shared-memory global, bound once on a queue of our own.
bool W32Connect(wl_display* pDisplay)
{
    if (g_pDisplay == nullptr) {
        g_pDisplay = pDisplay;
        g_pQueue = wl_display_create_queue(pDisplay);
        auto* pWrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(pDisplay));
        if (g_pQueue == nullptr || pWrapper == nullptr) {
            if (pWrapper != nullptr)
                wl_proxy_wrapper_destroy(pWrapper);
            return false;
        }
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(pWrapper), g_pQueue);
        g_pRegistry = wl_display_get_registry(pWrapper);
        wl_proxy_wrapper_destroy(pWrapper);
        if (g_pRegistry != nullptr) {
            wl_registry_add_listener(g_pRegistry, &g_registryListener, nullptr);
            wl_display_roundtrip_queue(pDisplay, g_pQueue);
        }
    }
    if (g_pShm == nullptr)
        W32LogOnce(&g_bLoggedNoShm, "the Wayland compositor offers no shared memory (wl_shm) to draw windows in");
    return g_pDisplay == pDisplay && g_pShm != nullptr;
}

W32WlWindow* W32FindWl(SDL_Window* pWindow)
{
    for (auto& pWl : g_aWindows)
        if (pWl->pWindow == pWindow)
            return pWl.get();
    return nullptr;
}

void W32FreeBuffer(W32WlBuffer* pBuffer)
{
    // A buffer the compositor still holds may go: it has its own mapping,
    // and ours is not written again.
    if (pBuffer->pBuffer != nullptr)
        wl_buffer_destroy(pBuffer->pBuffer);
    if (pBuffer->pMemory != nullptr)
        munmap(pBuffer->pMemory, pBuffer->nBytes);
    *pBuffer = W32WlBuffer();
}

void W32FreeBuffers(W32WlWindow* pWl)
{
    for (W32WlBuffer& buffer : pWl->aBuffers)
        W32FreeBuffer(&buffer);
    pWl->nFront = pWl->nBack = -1;
}

bool W32MakeBuffer(W32WlBuffer* pBuffer, int nWidth, int nHeight)
{
    const std::size_t nBytes = static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight) * 4;
    if (nBytes > INT32_MAX)  // a pool's size is a 32-bit integer
        return false;
    const int nFd = memfd_create("brindlewick-window", MFD_CLOEXEC);
    if (nFd < 0)
        return false;
    void* pMemory = MAP_FAILED;
    if (ftruncate(nFd, static_cast<off_t>(nBytes)) == 0)
        pMemory = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_SHARED, nFd, 0);
    if (pMemory == MAP_FAILED) {
        close(nFd);
        return false;
    }
    wl_shm_pool* pPool = wl_shm_create_pool(g_pShm, nFd, static_cast<int32_t>(nBytes));
    wl_buffer* pWlBuffer =
        pPool ? wl_shm_pool_create_buffer(pPool, 0, nWidth, nHeight, nWidth * 4, WL_SHM_FORMAT_XRGB8888) : nullptr;
    if (pPool != nullptr)
        wl_shm_pool_destroy(pPool);  // the buffer keeps the memory
    close(nFd);
    if (pWlBuffer == nullptr) {
        munmap(pMemory, nBytes);
        return false;
    }
    *pBuffer = W32WlBuffer();
    pBuffer->pBuffer = pWlBuffer;
    pBuffer->pMemory = pMemory;
    pBuffer->nBytes = nBytes;
    wl_buffer_add_listener(pWlBuffer, &g_bufferListener, pBuffer);
    return true;
}

// The buffer to draw the next frame in: the one on screen when the
// compositor has let go of it, since it holds the latest frame already,
// else any other it has let go of, else a new one; -1 when all are held.
int W32PickBuffer(W32WlWindow* pWl)
{
    auto& aBuffers = pWl->aBuffers;
    if (pWl->nFront >= 0 && !aBuffers[pWl->nFront].bBusy)
        return pWl->nFront;
    for (int i = 0; i < BUFFERS; i++)
        if (aBuffers[i].pBuffer != nullptr && !aBuffers[i].bBusy)
            return i;
    for (int i = 0; i < BUFFERS; i++)
        if (aBuffers[i].pBuffer == nullptr)
            return W32MakeBuffer(&aBuffers[i], pWl->nWidth, pWl->nHeight) ? i : -1;
    return -1;
}

void W32MarkStale(W32WlBuffer* pBuffer, int nTop, int nBottom)
{
    if (pBuffer->bAllStale || nTop >= nBottom)
        return;
    for (int i = 0; i < pBuffer->nStale; i++)
        if (nTop <= pBuffer->anBottom[i] && nBottom >= pBuffer->anTop[i]) {
            pBuffer->anTop[i] = std::min(pBuffer->anTop[i], nTop);
            pBuffer->anBottom[i] = std::max(pBuffer->anBottom[i], nBottom);
            return;
        }
    if (pBuffer->nStale == STALE_BANDS) {
        // Full: one band from the first stale row to the last.
        for (int i = 1; i < STALE_BANDS; i++) {
            pBuffer->anTop[0] = std::min(pBuffer->anTop[0], pBuffer->anTop[i]);
            pBuffer->anBottom[0] = std::max(pBuffer->anBottom[0], pBuffer->anBottom[i]);
        }
        pBuffer->nStale = 1;
        W32MarkStale(pBuffer, nTop, nBottom);
        return;
    }
    pBuffer->anTop[pBuffer->nStale] = nTop;
    pBuffer->anBottom[pBuffer->nStale] = nBottom;
    pBuffer->nStale++;
}

// Copies into the back buffer the rows in which it lacks the front one's frame.
void W32CatchUp(W32WlWindow* pWl, W32WlBuffer* pBack)
{
    const W32WlBuffer* pFront = pWl->nFront >= 0 ? &pWl->aBuffers[pWl->nFront] : nullptr;
    if (pFront == pBack || pFront == nullptr || pFront->pMemory == nullptr) {
        pBack->nStale = 0;
        pBack->bAllStale = false;
        return;
    }
    const std::size_t nPitch = static_cast<std::size_t>(pWl->nWidth) * 4;
    const auto* pbyFrom = static_cast<const unsigned char*>(pFront->pMemory);
    auto* pbyTo = static_cast<unsigned char*>(pBack->pMemory);
    if (pBack->bAllStale) {
        std::memcpy(pbyTo, pbyFrom, pBack->nBytes);
    } else {
        for (int i = 0; i < pBack->nStale; i++) {
            const int nTop = std::clamp(pBack->anTop[i], 0, pWl->nHeight);
            const int nBottom = std::clamp(pBack->anBottom[i], nTop, pWl->nHeight);
            std::memcpy(pbyTo + nTop * nPitch, pbyFrom + nTop * nPitch, (nBottom - nTop) * nPitch);
        }
    }
    pBack->nStale = 0;
    pBack->bAllStale = false;
}

}  // namespace

bool W32WaylandDriver()
{
    const char* pszDriver = SDL_GetCurrentVideoDriver();
    return pszDriver != nullptr && std::strcmp(pszDriver, "wayland") == 0;
}

SDL_Surface* W32WaylandSurface(SDL_Window* pWindow)
{
    wl_display* pDisplay = nullptr;
    wl_surface* pSurface = nullptr;
    if (!W32WaylandInfo(pWindow, &pDisplay, &pSurface) || !W32Connect(pDisplay))
        return nullptr;
    W32WlWindow* pWl = W32FindWl(pWindow);
    if (pWl == nullptr) {
        try {
            g_aWindows.push_back(std::make_unique<W32WlWindow>());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        pWl = g_aWindows.back().get();
        pWl->pWindow = pWindow;
    }
    // Buffers belong to no surface: a new one of SDL's only has to be shown whole.
    if (pWl->pSurface != pSurface) {
        pWl->pSurface = pSurface;
        pWl->bOnScreen = false;
    }
    int nWidth = 0, nHeight = 0;
    SDL_GetWindowSizeInPixels(pWindow, &nWidth, &nHeight);
    nWidth = std::max(nWidth, 1);
    nHeight = std::max(nHeight, 1);
    if (nWidth != pWl->nWidth || nHeight != pWl->nHeight || pWl->pView == nullptr) {
        // A new size is a new surface, as SDL's own are; made before the old
        // one goes, it cannot be taken for it.
        SDL_Surface* pView =
            SDL_CreateRGBSurfaceWithFormatFrom(nullptr, nWidth, nHeight, 32, nWidth * 4, SDL_PIXELFORMAT_RGB888);
        if (pView == nullptr)
            return nullptr;
        SDL_FreeSurface(pWl->pView);
        pWl->pView = pView;
        W32FreeBuffers(pWl);
        pWl->nWidth = nWidth;
        pWl->nHeight = nHeight;
    }

    // Releases read off the connection since the last frame.
    wl_display_dispatch_queue_pending(g_pDisplay, g_pQueue);
    int nBack = W32PickBuffer(pWl);
    if (nBack < 0) {
        // All held: the compositor lets one go once it has taken in the last.
        if (wl_display_roundtrip_queue(g_pDisplay, g_pQueue) >= 0)
            nBack = W32PickBuffer(pWl);
        if (nBack < 0) {
            SDL_SetError("the compositor holds every buffer of the window");
            return nullptr;
        }
    }
    W32CatchUp(pWl, &pWl->aBuffers[nBack]);
    pWl->nBack = nBack;
    pWl->pView->pixels = pWl->aBuffers[nBack].pMemory;
    return pWl->pView;
}

bool W32WaylandUpdate(SDL_Window* pWindow, const SDL_Rect* aRects, int nRects)
{
    W32WlWindow* pWl = W32FindWl(pWindow);
    if (pWl == nullptr || pWl->nBack < 0)
        return false;
    const int nBack = pWl->nBack;
    W32WlBuffer& back = pWl->aBuffers[nBack];
    const bool bWhole = aRects == nullptr || nRects <= 0;
    for (int i = 0; i < BUFFERS; i++) {
        W32WlBuffer& other = pWl->aBuffers[i];
        if (i == nBack || other.pBuffer == nullptr)
            continue;
        if (bWhole)
            other.bAllStale = true;
        for (int k = 0; !bWhole && k < nRects; k++)
            W32MarkStale(&other, aRects[k].y, aRects[k].y + aRects[k].h);
    }
    pWl->nFront = nBack;
    pWl->nBack = -1;
    // A hidden window has no role to show a buffer with; the next update
    // after it is shown again shows this one whole.
    if (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_HIDDEN) {
        pWl->bOnScreen = false;
        return true;
    }
    wl_surface_attach(pWl->pSurface, back.pBuffer, 0, 0);
    if (bWhole || !pWl->bOnScreen || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(pWl->pSurface)) < 4) {
        wl_surface_damage(pWl->pSurface, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (int k = 0; k < nRects; k++)
            wl_surface_damage_buffer(pWl->pSurface, aRects[k].x, aRects[k].y, aRects[k].w, aRects[k].h);
    }
    wl_surface_commit(pWl->pSurface);
    back.bBusy = true;
    pWl->bOnScreen = true;
    return wl_display_flush(g_pDisplay) >= 0 || errno == EAGAIN;
}

void W32WaylandHidden(SDL_Window* pWindow)
{
    if (W32WlWindow* pWl = W32FindWl(pWindow))
        pWl->bOnScreen = false;
}

void W32WaylandForget(SDL_Window* pWindow)
{
    for (auto it = g_aWindows.begin(); it != g_aWindows.end(); ++it)
        if ((*it)->pWindow == pWindow) {
            W32FreeBuffers(it->get());
            SDL_FreeSurface((*it)->pView);
            g_aWindows.erase(it);
            return;
        }
}

int W32WaylandConnection(SDL_Window* pWindow)
{
    wl_display* pDisplay = nullptr;
    wl_surface* pSurface = nullptr;
    return W32WaylandInfo(pWindow, &pDisplay, &pSurface) ? wl_display_get_fd(pDisplay) : -1;
}

void W32WaylandStop()
{
    while (!g_aWindows.empty())
        W32WaylandForget(g_aWindows.back()->pWindow);
    if (g_pShm != nullptr)
        wl_shm_destroy(g_pShm);
    if (g_pRegistry != nullptr)
        wl_registry_destroy(g_pRegistry);
    if (g_pQueue != nullptr)
        wl_event_queue_destroy(g_pQueue);
    g_pShm = nullptr;
    g_pRegistry = nullptr;
    g_pQueue = nullptr;
    g_pDisplay = nullptr;
}

#else  // no Wayland in this SDL

bool W32WaylandDriver() { return false; }
SDL_Surface* W32WaylandSurface(SDL_Window*) { return nullptr; }
bool W32WaylandUpdate(SDL_Window*, const SDL_Rect*, int) { return false; }
void W32WaylandHidden(SDL_Window*) {}
void W32WaylandForget(SDL_Window*) {}
int W32WaylandConnection(SDL_Window*) { return -1; }
void W32WaylandStop() {}

#endif
