// The page around the canvas in the browser: the frame it draws around the
// window, browser resizes (which clear the canvas) as exposures, and message
// boxes as modal dialogs in the document. SDL's own message box would take
// over the page's one canvas.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "text.h"
#include "w32_internal.h"
#include "w32_page.h"

namespace {

// The frame is the canvas's nearest enclosing element marked data-frame; its
// sides are what lies between its edges and the canvas's.
EM_JS(int, W32MeasureFrame, (int* pnSides), {
    const canvas = Module['canvas'];
    const frame = canvas && canvas.parentElement && canvas.parentElement.closest('[data-frame]');
    if (!frame)
        return 0;
    const c = canvas.getBoundingClientRect();
    const f = frame.getBoundingClientRect();
    const sides = [ c.top - f.top, c.left - f.left, f.bottom - c.bottom, f.right - c.right ];
    for (let i = 0; i < 4; i++)
        HEAP32[(pnSides >> 2) + i] = Math.max(0, Math.round(sides[i]));
    return 1;
});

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
    if (!document.getElementById('bw-dialog-style')) {
        const style = document.createElement('style');
        style.id = 'bw-dialog-style';
        style.textContent = `
.bw-veil { position: fixed; inset: 0; display: grid; place-items: center; background: rgba(0, 0, 0, 0.35); z-index: 1000; }
.bw-dialog { min-width: 260px; max-width: 484px; background: #fff; color: #1a1a1a; border: 1px solid #0078d7;
  box-shadow: 0 12px 40px rgba(0, 0, 0, 0.45); font-size: 15px; line-height: 1.35; user-select: none; }
.bw-dialog-caption { padding: 6px 12px; background: #0078d7; color: #fff; font: 600 13px/18px system-ui, sans-serif; }
.bw-dialog-body { display: flex; gap: 14px; align-items: center; padding: 22px; }
.bw-dialog-text { margin: 0; white-space: pre-wrap; overflow-wrap: anywhere; max-width: 440px; }
.bw-dialog-icon { flex: none; width: 32px; height: 32px; border-radius: 50%; color: #fff; display: grid;
  place-items: center; font: bold 22px/1 system-ui, sans-serif; }
.bw-dialog-footer { display: flex; justify-content: flex-end; padding: 10px 12px; background: #f0f0f0;
  border-top: 1px solid #dfdfdf; }
.bw-dialog-footer button { min-width: 88px; height: 28px; font: inherit; background: #e1e1e1;
  border: 2px solid #0078d7; color: inherit; }
.bw-dialog-footer button:focus-visible { outline: 1px dotted #1a1a1a; outline-offset: -5px; }
.bw-dialog-footer button:hover { background: #e5f1fb; }
.bw-dialog-footer button:active { background: #cce4f7; }`;
        document.head.appendChild(style);
    }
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

EM_BOOL W32OnPageResize(int, const EmscriptenUiEvent*, void*)
{
    for (HWND hWnd = W32NextWindow(NULL); hWnd != NULL; hWnd = W32NextWindow(hWnd))
        W32Find(hWnd)->nEpoch++;
    return EM_FALSE;
}

}  // namespace

// A canvas of device pixels would show SDL's window surface, which has the
// window's size in CSS pixels, in one corner of itself; at one pixel per CSS
// pixel the browser scales the canvas to the device.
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
}

bool W32PageFrame(SDL_Window* pWindow, int* pnTop, int* pnLeft, int* pnBottom, int* pnRight)
{
    // As a window manager frames a window once it is shown, so that the
    // outer size given at its creation is the frame's.
    int anSides[4] = {0, 0, 0, 0};
    if (!(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_SHOWN) || !W32MeasureFrame(anSides))
        return false;
    *pnTop = anSides[0];
    *pnLeft = anSides[1];
    *pnBottom = anSides[2];
    *pnRight = anSides[3];
    return true;
}

bool W32PageMessageBox(const std::u32string& sText, const std::u32string& sCaption, UINT uType, TxtFace* pFace)
{
    const std::string sFont = pFace ? pFace->FilePath() : std::string();
    W32ShowDialog(TxtUtf8(sText).c_str(), TxtUtf8(sCaption).c_str(), sFont.c_str(),
                  static_cast<int>(uType & MB_ICONMASK));
    return true;
}
