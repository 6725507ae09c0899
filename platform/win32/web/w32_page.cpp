// The page around the canvas in the browser: the frame it draws around the
// window, which it sizes to the room it has, browser resizes (which clear the
// canvas) as exposures, the frame's close box, and message boxes as modal
// dialogs in the document. SDL's own message box would take over the page's
// one canvas.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "text.h"
#include "w32_internal.h"
#include "w32_page.h"

namespace {

// What the page offers a window, in CSS pixels: the frame's sides around the
// canvas (the canvas's nearest enclosing element marked data-frame), the
// room of the stage the frame stands in (data-stage), and the device pixel
// ratio. False without a frame; a page without a stage has no room to give.
struct W32PageRoom {
    double dTop, dLeft, dBottom, dRight;
    double dStageWidth, dStageHeight;
    double dRatio;
};

EM_JS(int, W32MeasurePage, (double* pdRoom), {
    const canvas = Module['canvas'];
    const frame = canvas && canvas.parentElement && canvas.parentElement.closest('[data-frame]');
    if (!frame)
        return 0;
    const stage = frame.parentElement && frame.parentElement.closest('[data-stage]');
    const c = canvas.getBoundingClientRect();
    const f = frame.getBoundingClientRect();
    const s = stage ? stage.getBoundingClientRect() : { width: 0, height: 0 };
    const room = [ c.top - f.top, c.left - f.left, f.bottom - c.bottom, f.right - c.right, s.width, s.height,
                   window.devicePixelRatio || 1 ];
    for (let i = 0; i < room.length; i++)
        HEAPF64[(pdRoom >> 3) + i] = Math.max(0, room[i]);
    return 1;
});

bool W32Measure(W32PageRoom* pRoom)
{
    double adRoom[7];
    if (!W32MeasurePage(adRoom))
        return false;
    *pRoom = {adRoom[0], adRoom[1], adRoom[2], adRoom[3], adRoom[4], adRoom[5], adRoom[6] > 0 ? adRoom[6] : 1.0};
    return true;
}

// The fewest CSS pixels, up to four, that make a whole number of device
// pixels at this ratio (1 at 1, 2 or 3; 2 at 1.5; 4 at 1.25); 0 for none.
int W32WholeStep(double dRatio)
{
    for (int n = 1; n <= 4; n++)
        if (std::fabs(n * dRatio - std::round(n * dRatio)) < 1e-4)
            return n;
    return 0;
}

// Gives the canvas its CSS size and moves its frame by less than a step so
// that the canvas stands on a multiple of dStep CSS pixels, where the
// browser does not resample it. The frame's offset is its own (relative), so
// the page's layout and the room it measures stay as they were.
EM_JS(void, W32PlaceCanvas, (double dWidth, double dHeight, double dStep), {
    const canvas = Module['canvas'];
    canvas.style.width = dWidth + 'px';
    canvas.style.height = dHeight + 'px';
    const frame = canvas.parentElement && canvas.parentElement.closest('[data-frame]');
    if (!frame)
        return;
    frame.style.left = '0px';
    frame.style.top = '0px';
    const r = canvas.getBoundingClientRect();
    const nudge = (v) => Math.round(v / dStep) * dStep - v;
    frame.style.left = nudge(r.left) + 'px';
    frame.style.top = nudge(r.top) + 'px';
});

// Width over height of the client area the program asked for: the outer size
// it gave at creation, in CSS pixels, less the frame. Taken at the first fit.
double g_dAspect = 0;

// Calls pfnRefit whenever the room or its place may have changed without the
// browser's window changing (which the resize callback sees): the size of the
// stage or of what stands beside it (the page's own layout, its fonts
// arriving), or the device pixel ratio (zoom, another screen), which need
// not change any CSS size. Nothing is called once the program has ended.
EM_JS(void, W32WatchPage, (int pfnRefit), {
    const refit = () => {
        if (!ABORT && !runtimeExited)
            wasmTable.get(pfnRefit)();
    };
    const stage = document.querySelector('[data-stage]');
    if (stage && typeof ResizeObserver === 'function') {
        const observer = new ResizeObserver(refit);
        for (const element of stage.parentElement ? stage.parentElement.children : [stage])
            observer.observe(element);
    }
    const watchRatio = () => {
        matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)').addEventListener('change', () => {
            watchRatio();
            refit();
        }, { once: true });
    };
    watchRatio();
});

void W32Refit()
{
    for (HWND hWnd = W32NextWindow(NULL); hWnd != NULL; hWnd = W32NextWindow(hWnd)) {
        const W32Window* pWnd = W32Find(hWnd);
        if (pWnd->pWindow != nullptr && pWnd->bVisible)
            W32PageFit(pWnd->pWindow);
    }
}

// A new size of the browser's window clears the canvas (SDL sets its size
// again) and may move the room even where it keeps its size.
EM_BOOL W32OnPageResize(int, const EmscriptenUiEvent*, void*)
{
    for (HWND hWnd = W32NextWindow(NULL); hWnd != NULL; hWnd = W32NextWindow(hWnd))
        W32BumpEpoch(W32Find(hWnd));
    W32Refit();
    return EM_FALSE;
}

// The frame's close box does what a window manager's does: SDL reports it
// as the window's close event, which the layer turns into SC_CLOSE.
EM_BOOL W32OnCloseBox(int, const EmscriptenMouseEvent*, void*)
{
    for (HWND hWnd = W32NextWindow(NULL); hWnd != NULL; hWnd = W32NextWindow(hWnd)) {
        const W32Window* pWnd = W32Find(hWnd);
        if (pWnd->pWindow == nullptr || !pWnd->bVisible)
            continue;
        SDL_Event ev{};
        ev.window.type = SDL_WINDOWEVENT;
        ev.window.timestamp = SDL_GetTicks();
        ev.window.windowID = SDL_GetWindowID(pWnd->pWindow);
        ev.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&ev);
        break;  // the page frames one window: the canvas's
    }
    return EM_TRUE;
}

// The dialog: caption, text and an OK button over a veil that takes every
// click. Return, Space, Escape or a click on OK dismiss it; the key that did
// is swallowed while it auto-repeats and when it is released, so that its
// repeats do not reach the game. The text face is the desktop box's (szFont,
// in the file system), so the box reads as it does there.
EM_ASYNC_JS(void, W32ShowDialog, (const char* pszText, const char* pszCaption, const char* pszFont, int nIcon), {
    const text = UTF8ToString(pszText);
    const caption = UTF8ToString(pszCaption);
    const fontFile = UTF8ToString(pszFont);
    const faces = Module['bwDialogFaces'] || (Module['bwDialogFaces'] = {});
    if (fontFile && !(fontFile in faces)) {
        faces[fontFile] = null;
        try {
            const face = new FontFace('bw-dialog-' + Object.keys(faces).length, FS.readFile(fontFile));
            await face.load();
            document.fonts.add(face);
            faces[fontFile] = face.family;
        } catch (e) {
            // The browser's own sans-serif face instead.
        }
    }
    const family = faces[fontFile] ? '"' + faces[fontFile] + '", sans-serif' : 'sans-serif';
    const veil = document.createElement('div');
    veil.className = 'bw-veil';
    const dialog = document.createElement('div');
    dialog.className = 'bw-dialog';
    dialog.setAttribute('role', 'alertdialog');
    dialog.setAttribute('aria-modal', 'true');
    dialog.style.fontFamily = family;
    const title = document.createElement('div');
    title.className = 'bw-dialog-caption';
    title.id = 'bw-dialog-caption';
    title.textContent = caption;
    dialog.setAttribute('aria-labelledby', title.id);
    const body = document.createElement('div');
    body.className = 'bw-dialog-body';
    const icons = { 16: ['\u00d7', '#d13438'], 48: ['!', '#e8a317'], 64: ['i', '#1c71d8'] };
    if (icons[nIcon]) {
        const icon = document.createElement('div');
        icon.className = 'bw-dialog-icon';
        icon.textContent = icons[nIcon][0];
        icon.style.background = icons[nIcon][1];
        body.appendChild(icon);
    }
    const message = document.createElement('p');
    message.className = 'bw-dialog-text';
    message.textContent = text;
    // The layer's narrow text is code page 949: Hangul in it is Korean.
    const hangul = (c) => (c >= 0xac00 && c <= 0xd7a3) || (c >= 0x1100 && c <= 0x11ff) || (c >= 0x3130 && c <= 0x318f);
    if (Array.from(text).some((ch) => hangul(ch.codePointAt(0))))
        message.lang = 'ko';
    body.appendChild(message);
    const footer = document.createElement('div');
    footer.className = 'bw-dialog-footer';
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    footer.appendChild(ok);
    dialog.append(title, body, footer);
    veil.appendChild(dialog);

    await new Promise((resolve) => {
        let heldKey = null;
        const keys = ['Enter', 'NumpadEnter', ' ', 'Escape'];
        const swallow = (ev) => {
            ev.stopImmediatePropagation();
            ev.preventDefault();
        };
        const onKey = (ev) => {
            if (heldKey !== null) {
                // Once the dialog is gone, only the dismissing key's repeats
                // and release are still its own; anything else is the game's,
                // also when that release never came (the window lost the keyboard).
                if (ev.code === heldKey && (ev.repeat || ev.type !== 'keydown')) {
                    swallow(ev);
                    if (ev.type === 'keyup')
                        done();
                } else {
                    done();
                }
                return;
            }
            swallow(ev);
            if (ev.type === 'keydown' && keys.includes(ev.key)) {
                heldKey = ev.code;
                veil.remove();
                resolve();
            }
        };
        const done = () => {
            for (const type of ['keydown', 'keyup', 'keypress'])
                window.removeEventListener(type, onKey, true);
        };
        for (const type of ['keydown', 'keyup', 'keypress'])
            window.addEventListener(type, onKey, true);
        ok.addEventListener('click', () => {
            done();
            veil.remove();
            resolve();
        });
        // Clicks on the veil go nowhere, and the focus stays on the button.
        veil.addEventListener('mousedown', (ev) => {
            if (ev.target !== ok)
                ev.preventDefault();
        });
        document.body.appendChild(veil);
        ok.focus();
    });
});

}  // namespace

// SDL's own high-DPI canvas is the window's size in device pixels while its
// window surface keeps the size in CSS pixels, which would show in one corner
// of it. Without it, SDL's window is the canvas's own pixels, and the layer
// makes those the device's (W32PageFit), as a high-DPI window manager does:
// the client area, the mouse positions SDL scales to it and the frame the
// presenter stretches over it all count device pixels.
Uint32 W32PageWindowFlags(Uint32 dwFlags)
{
    return dwFlags & ~static_cast<Uint32>(SDL_WINDOW_ALLOW_HIGHDPI);
}

void W32PageStart()
{
    // The layer's own wait gives the browser its turn; SDL would also yield
    // after every frame it shows.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, W32OnPageResize);
    emscripten_set_click_callback("[data-close]", nullptr, EM_FALSE, W32OnCloseBox);
    W32WatchPage(static_cast<int>(reinterpret_cast<std::intptr_t>(&W32Refit)));
}

bool W32PageFrame(SDL_Window* pWindow, int* pnTop, int* pnLeft, int* pnBottom, int* pnRight)
{
    // As a window manager frames a window once it is shown.
    W32PageRoom room;
    if (!(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_SHOWN) || !W32Measure(&room))
        return false;
    *pnTop = static_cast<int>(std::lround(room.dTop * room.dRatio));
    *pnLeft = static_cast<int>(std::lround(room.dLeft * room.dRatio));
    *pnBottom = static_cast<int>(std::lround(room.dBottom * room.dRatio));
    *pnRight = static_cast<int>(std::lround(room.dRight * room.dRatio));
    return true;
}

bool W32PageFit(SDL_Window* pWindow)
{
    W32PageRoom room;
    if (!W32Measure(&room) || room.dStageWidth <= 0 || room.dStageHeight <= 0)
        return false;
    if (g_dAspect <= 0) {
        int nOuterWidth = 0, nOuterHeight = 0;
        SDL_GetWindowSize(pWindow, &nOuterWidth, &nOuterHeight);
        const double dWidth = nOuterWidth - room.dLeft - room.dRight, dHeight = nOuterHeight - room.dTop - room.dBottom;
        g_dAspect = dWidth >= 1 && dHeight >= 1 ? dWidth / dHeight : static_cast<double>(nOuterWidth) / nOuterHeight;
    }
    // The room in CSS pixels; a hair's allowance keeps a size that fits
    // exactly from losing a step to rounding.
    const double dRoomWidth = room.dStageWidth - room.dLeft - room.dRight + 1e-6;
    const double dRoomHeight = room.dStageHeight - room.dTop - room.dBottom + 1e-6;
    int nWidth, nHeight;
    double dStep;  // CSS pixels between the places the canvas may stand
    if (const int nStep = W32WholeStep(room.dRatio); nStep > 0) {
        // A size and a place of whole steps are whole device pixels, which a
        // browser shows one for one however it rounds its layout.
        const auto down = [nStep](double d) { return std::max(1, static_cast<int>(std::floor(d / nStep))) * nStep; };
        const auto nearest = [nStep](double d) { return std::max(1, static_cast<int>(std::lround(d / nStep))) * nStep; };
        const int nCssWidth = down(std::min(dRoomWidth, dRoomHeight * g_dAspect));
        const int nCssHeight = std::min(down(dRoomHeight), nearest(nCssWidth / g_dAspect));
        nWidth = static_cast<int>(std::lround(nCssWidth * room.dRatio));
        nHeight = static_cast<int>(std::lround(nCssHeight * room.dRatio));
        dStep = nStep;
    } else {
        // No whole number of device pixels in a few CSS pixels: the device's
        // pixels, and the nearest places to them.
        const double dWidth = dRoomWidth * room.dRatio, dHeight = dRoomHeight * room.dRatio;
        nWidth = std::max(1, static_cast<int>(std::floor(std::min(dWidth, dHeight * g_dAspect))));
        nHeight = std::max(1, std::min(static_cast<int>(std::floor(dHeight)),
                                       static_cast<int>(std::lround(nWidth / g_dAspect))));
        dStep = 1 / room.dRatio;
    }
    int nOldWidth = 0, nOldHeight = 0;
    SDL_GetWindowSize(pWindow, &nOldWidth, &nOldHeight);
    // Setting the canvas's size clears it, even to the size it has.
    if (nWidth != nOldWidth || nHeight != nOldHeight)
        SDL_SetWindowSize(pWindow, nWidth, nHeight);
    W32PlaceCanvas(nWidth / room.dRatio, nHeight / room.dRatio, dStep);
    return true;
}

// The surface's memory viewed as the canvas's pixels, and only the given
// rows of it copied: SDL's own update copies the whole surface and then sets
// every pixel's alpha in a loop of the page's script.
EM_JS(void, W32PutCanvasRect, (const void* pPixels, int nWidth, int nHeight, int x, int y, int w, int h), {
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pPixels, nWidth * nHeight * 4), nWidth, nHeight);
    Module['canvas'].getContext('2d').putImageData(image, 0, 0, x, y, w, h);
});

bool W32PageShowCanvasPixels(SDL_Surface* pSurface, const SDL_Rect* pRects, int nRects)
{
    if (pSurface->pitch != pSurface->w * 4)
        return false;
    for (int i = 0; i < nRects; i++)
        W32PutCanvasRect(pSurface->pixels, pSurface->w, pSurface->h, pRects[i].x, pRects[i].y, pRects[i].w,
                         pRects[i].h);
    return true;
}

bool W32PageShowsBackdrop()
{
    // The page's backdrop behind the canvas is the game's own dark tone, so
    // that the window never flashes the class brush's white before its first
    // frame, nor after a resize clears the canvas.
    return true;
}

bool W32PageMessageBox(const std::u32string& sText, const std::u32string& sCaption, UINT uType, TxtFace* pFace)
{
    const std::string sFont = pFace ? pFace->FilePath() : std::string();
    W32ShowDialog(TxtUtf8(sText).c_str(), TxtUtf8(sCaption).c_str(), sFont.c_str(),
                  static_cast<int>(uType & MB_ICONMASK));
    return true;
}
