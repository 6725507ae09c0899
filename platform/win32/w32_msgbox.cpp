// MessageBoxA: a modal dialog of our own, an SDL window drawn in software.
// SDL's own message box needs a message system that a bare X server lacks
// and cannot show code page 949 text in a Korean face.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "text.h"
#include "w32_internal.h"
#include "w32_log.h"
#include "w32_page.h"
#include "w32_testing.h"
#include "w32_wayland.h"
#include "w32_x11.h"

static W32MessageBoxHook g_pfnHook = nullptr;

void W32SetMessageBoxHook(W32MessageBoxHook pfnHook)
{
    g_pfnHook = pfnHook;
}

namespace {

// Layout, in SDL window coordinates.
const int TEXT_EM = 15;          // em height of the text face in pixels
const int TEXT_MAX_WIDTH = 440;  // lines wrap beyond this
const int MARGIN = 22;
const int ICON_SIZE = 32;
const int ICON_GAP = 14;
const int LINE_GAP = 4;          // extra leading between lines
const int FOOTER_HEIGHT = 48;
const int BUTTON_WIDTH = 88;
const int BUTTON_HEIGHT = 28;
const int MIN_WIDTH = 260;

const Uint32 COLOUR_BODY = 0xFFFFFFFF;
const Uint32 COLOUR_FOOTER = 0xFFF0F0F0;
const Uint32 COLOUR_RULE = 0xFFDFDFDF;
const Uint32 COLOUR_TEXT = 0xFF1A1A1A;
const Uint32 COLOUR_BUTTON = 0xFFE1E1E1;
const Uint32 COLOUR_BUTTON_HOT = 0xFFE5F1FB;
const Uint32 COLOUR_BUTTON_DOWN = 0xFFCCE4F7;
const Uint32 COLOUR_BUTTON_EDGE = 0xFF0078D7;  // the default button's focus frame

struct W32Line {
    std::u32string sText;
    int nWidth = 0;
};

// A plain ARGB canvas; SDL only gets to see it when it is finished.
class W32Canvas {
public:
    W32Canvas(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight), m_aPixels(size_t(nWidth) * nHeight) {}

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    Uint32* Pixels() { return m_aPixels.data(); }

    void Fill(int nX, int nY, int nWidth, int nHeight, Uint32 dwColour)
    {
        const int nX0 = std::max(nX, 0), nY0 = std::max(nY, 0);
        const int nX1 = std::min(nX + nWidth, m_nWidth), nY1 = std::min(nY + nHeight, m_nHeight);
        for (int y = nY0; y < nY1; ++y)
            std::fill(&m_aPixels[size_t(y) * m_nWidth + nX0], &m_aPixels[size_t(y) * m_nWidth + nX1], dwColour);
    }

    void Frame(int nX, int nY, int nWidth, int nHeight, int nThickness, Uint32 dwColour)
    {
        Fill(nX, nY, nWidth, nThickness, dwColour);
        Fill(nX, nY + nHeight - nThickness, nWidth, nThickness, dwColour);
        Fill(nX, nY, nThickness, nHeight, dwColour);
        Fill(nX + nWidth - nThickness, nY, nThickness, nHeight, dwColour);
    }

    // Mixes the colour in with coverage 0..255.
    void Blend(int nX, int nY, Uint32 dwColour, unsigned nCoverage)
    {
        if (nX < 0 || nY < 0 || nX >= m_nWidth || nY >= m_nHeight || nCoverage == 0)
            return;
        Uint32& dwDst = m_aPixels[size_t(nY) * m_nWidth + nX];
        Uint32 dwOut = 0xFF000000;
        for (int nShift = 0; nShift < 24; nShift += 8) {
            const unsigned nSrc = (dwColour >> nShift) & 0xFF, nOld = (dwDst >> nShift) & 0xFF;
            dwOut |= ((nSrc * nCoverage + nOld * (255 - nCoverage) + 127) / 255) << nShift;
        }
        dwDst = dwOut;
    }

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<Uint32> m_aPixels;
};

int W32TextWidth(TxtFace* pFace, const std::u32string& s)
{
    int nWidth = 0;
    for (char32_t ch : s)
        nWidth += pFace->Glyph(ch).nAdvance;
    return nWidth;
}

void W32DrawText(W32Canvas* pCanvas, TxtFace* pFace, int nX, int nBaseline, const std::u32string& s, Uint32 dwColour)
{
    for (char32_t ch : s) {
        const TxtGlyph& glyph = pFace->Glyph(ch);
        if (glyph.pCoverage)
            for (int y = 0; y < glyph.nHeight; ++y)
                for (int x = 0; x < glyph.nWidth; ++x)
                    pCanvas->Blend(nX + glyph.nLeft + x, nBaseline + glyph.nTop + y, dwColour,
                                   glyph.pCoverage[size_t(y) * glyph.nPitch + x]);
        nX += glyph.nAdvance;
    }
}

// Breaks the text at its line ends, then at spaces so no line is wider than
// the limit; a word wider than the limit is broken between characters.
std::vector<W32Line> W32Wrap(TxtFace* pFace, const std::u32string& sText, int nMaxWidth)
{
    std::vector<W32Line> aLines;
    std::u32string sParagraph;
    auto Flush = [&](const std::u32string& s) {
        W32Line line;
        line.sText = s;
        line.nWidth = W32TextWidth(pFace, s);
        aLines.push_back(line);
    };
    auto WrapParagraph = [&](const std::u32string& s) {
        std::u32string sLine;
        size_t i = 0;
        while (i <= s.size()) {
            size_t nEnd = s.find(U' ', i);
            if (nEnd == std::u32string::npos)
                nEnd = s.size();
            std::u32string sWord = s.substr(i, nEnd - i);
            std::u32string sTry = sLine.empty() ? sWord : sLine + U' ' + sWord;
            if (W32TextWidth(pFace, sTry) <= nMaxWidth || sLine.empty()) {
                sLine = sTry;
            } else {
                Flush(sLine);
                sLine = sWord;
            }
            // A single word too wide for a line: cut it where it overflows.
            while (W32TextWidth(pFace, sLine) > nMaxWidth && sLine.size() > 1) {
                size_t nFit = 1;
                while (nFit < sLine.size() && W32TextWidth(pFace, sLine.substr(0, nFit + 1)) <= nMaxWidth)
                    ++nFit;
                Flush(sLine.substr(0, nFit));
                sLine.erase(0, nFit);
            }
            i = nEnd + 1;
        }
        Flush(sLine);
    };
    for (char32_t ch : sText) {
        if (ch == U'\r')
            continue;
        if (ch == U'\n') {
            WrapParagraph(sParagraph);
            sParagraph.clear();
        } else {
            sParagraph += ch == U'\t' ? U' ' : ch;
        }
    }
    WrapParagraph(sParagraph);
    return aLines;
}

// A round badge with a white mark: a cross for errors, "!" for warnings,
// "i" for information.
void W32DrawIcon(W32Canvas* pCanvas, TxtFace* pMarkFace, int nX, int nY, UINT uIcon)
{
    Uint32 dwColour = 0xFFD13438;
    if (uIcon == MB_ICONWARNING)
        dwColour = 0xFFE8A317;
    else if (uIcon == MB_ICONINFORMATION)
        dwColour = 0xFF1C71D8;
    const double dRadius = ICON_SIZE / 2.0;
    for (int y = 0; y < ICON_SIZE; ++y)
        for (int x = 0; x < ICON_SIZE; ++x) {
            const double dx = x + 0.5 - dRadius, dy = y + 0.5 - dRadius;
            const double dCover = std::clamp(dRadius - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            pCanvas->Blend(nX + x, nY + y, dwColour, unsigned(dCover * 255));
        }
    if (uIcon == MB_ICONERROR) {
        // Two strokes at right angles, 3 pixels thick, anti-aliased by distance.
        const double dHalf = 6.5, dThick = 1.6;
        for (int y = 0; y < ICON_SIZE; ++y)
            for (int x = 0; x < ICON_SIZE; ++x) {
                const double dx = x + 0.5 - dRadius, dy = y + 0.5 - dRadius;
                if (std::fabs(dx) > dHalf + 1 || std::fabs(dy) > dHalf + 1)
                    continue;
                const double dDist = std::min(std::fabs(dx - dy), std::fabs(dx + dy)) / std::sqrt(2.0);
                const double dCover = std::clamp(dThick + 0.5 - dDist, 0.0, 1.0);
                pCanvas->Blend(nX + x, nY + y, 0xFFFFFFFF, unsigned(dCover * 255));
            }
        return;
    }
    if (pMarkFace == nullptr)
        return;
    const std::u32string sMark = uIcon == MB_ICONWARNING ? U"!" : U"i";
    const int nWidth = W32TextWidth(pMarkFace, sMark);
    const int nBaseline = nY + (ICON_SIZE + pMarkFace->Ascent() - pMarkFace->Descent()) / 2;
    W32DrawText(pCanvas, pMarkFace, nX + (ICON_SIZE - nWidth) / 2, nBaseline, sMark, 0xFFFFFFFF);
}

struct W32Box {
    std::unique_ptr<TxtFace> pFace;
    std::unique_ptr<TxtFace> pMarkFace;
    std::vector<W32Line> aLines;
    UINT uIcon = 0;
    int nWidth = 0;
    int nHeight = 0;
    int nTextX = 0;
    int nTextY = 0;
    int nLineHeight = 0;
    SDL_Rect rectButton{0, 0, 0, 0};
    bool bHot = false;
    bool bPressed = false;
};

void W32LayOut(W32Box* pBox, const std::u32string& sText)
{
    int nTextWidth = 0, nTextHeight = 0;
    if (pBox->pFace) {
        pBox->aLines = W32Wrap(pBox->pFace.get(), sText, TEXT_MAX_WIDTH);
        pBox->nLineHeight = pBox->pFace->Ascent() + pBox->pFace->Descent() + LINE_GAP;
        for (const W32Line& line : pBox->aLines)
            nTextWidth = std::max(nTextWidth, line.nWidth);
        nTextHeight = int(pBox->aLines.size()) * pBox->nLineHeight - LINE_GAP;
    }
    const int nIconWidth = pBox->uIcon ? ICON_SIZE + ICON_GAP : 0;
    pBox->nWidth = std::max(MIN_WIDTH, MARGIN + nIconWidth + nTextWidth + MARGIN);
    const int nBodyHeight = MARGIN + std::max(nTextHeight, pBox->uIcon ? ICON_SIZE : 0) + MARGIN;
    pBox->nHeight = nBodyHeight + FOOTER_HEIGHT;
    pBox->nTextX = MARGIN + nIconWidth;
    // A short text sits level with the icon's middle.
    pBox->nTextY = MARGIN + (pBox->uIcon && nTextHeight < ICON_SIZE ? (ICON_SIZE - nTextHeight) / 2 : 0);
    pBox->rectButton = SDL_Rect{pBox->nWidth - 12 - BUTTON_WIDTH, nBodyHeight + (FOOTER_HEIGHT - BUTTON_HEIGHT) / 2,
                                BUTTON_WIDTH, BUTTON_HEIGHT};
}

void W32Paint(W32Box* pBox, SDL_Window* pWindow)
{
    W32Canvas canvas(pBox->nWidth, pBox->nHeight);
    const int nBodyHeight = pBox->nHeight - FOOTER_HEIGHT;
    canvas.Fill(0, 0, pBox->nWidth, nBodyHeight, COLOUR_BODY);
    canvas.Fill(0, nBodyHeight, pBox->nWidth, FOOTER_HEIGHT, COLOUR_FOOTER);
    canvas.Fill(0, nBodyHeight, pBox->nWidth, 1, COLOUR_RULE);
    if (pBox->uIcon)
        W32DrawIcon(&canvas, pBox->pMarkFace.get(), MARGIN, MARGIN, pBox->uIcon);
    if (pBox->pFace) {
        int nBaseline = pBox->nTextY + pBox->pFace->Ascent();
        for (const W32Line& line : pBox->aLines) {
            W32DrawText(&canvas, pBox->pFace.get(), pBox->nTextX, nBaseline, line.sText, COLOUR_TEXT);
            nBaseline += pBox->nLineHeight;
        }
    }
    const SDL_Rect& rect = pBox->rectButton;
    const Uint32 dwFace = pBox->bPressed && pBox->bHot ? COLOUR_BUTTON_DOWN : pBox->bHot ? COLOUR_BUTTON_HOT : COLOUR_BUTTON;
    canvas.Fill(rect.x, rect.y, rect.w, rect.h, dwFace);
    canvas.Frame(rect.x, rect.y, rect.w, rect.h, 2, COLOUR_BUTTON_EDGE);
    if (pBox->pFace) {
        const std::u32string sLabel = U"OK";
        const int nLabelWidth = W32TextWidth(pBox->pFace.get(), sLabel);
        const int nBaseline = rect.y + (rect.h + pBox->pFace->Ascent() - pBox->pFace->Descent()) / 2;
        W32DrawText(&canvas, pBox->pFace.get(), rect.x + (rect.w - nLabelWidth) / 2, nBaseline, sLabel, COLOUR_TEXT);
    }

    SDL_Surface* pTarget = W32WindowSurface(pWindow);
    SDL_Surface* pSource = SDL_CreateRGBSurfaceWithFormatFrom(canvas.Pixels(), canvas.Width(), canvas.Height(), 32,
                                                              canvas.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (pTarget && pSource) {
        SDL_BlitSurface(pSource, nullptr, pTarget, nullptr);
        W32UpdateWindowSurface(pWindow, nullptr, 0);
    }
    SDL_FreeSurface(pSource);
}

bool W32InButton(const W32Box& box, int nX, int nY)
{
    const SDL_Point pt{nX, nY};
    return SDL_PointInRect(&pt, &box.rectButton) == SDL_TRUE;
}

bool W32IsInput(Uint32 nType)
{
    return (nType >= SDL_KEYDOWN && nType < SDL_JOYAXISMOTION) || (nType >= SDL_FINGERDOWN && nType < SDL_CLIPBOARDUPDATE);
}

// Runs the dialog until it is dismissed: true when it was answered, false
// when the session is ending. Input meant for other windows is dropped, as
// Windows disables the owner; their other events go on as usual.
bool W32RunBox(W32Box* pBox, SDL_Window* pWindow)
{
    const Uint32 nBoxId = SDL_GetWindowID(pWindow);
    // The fingers' events are dropped here, their lifts among them.
    W32ForgetTouches();
    W32Paint(pBox, pWindow);
    for (;;) {
        // Only an event can change what the box shows or end it: no timeout.
        SDL_Event ev;
        if (!SDL_WaitEvent(&ev)) {
            SDL_Delay(100);  // an error, which waiting again at once would only repeat
            continue;
        }
        W32X11Route(&ev);
        if (ev.type == SDL_QUIT) {
            // Ending the session ends the dialog too; the windows get their WM_CLOSE after it.
            W32TranslateEvent(ev);
            return false;
        }
        if (ev.type == SDL_KEYDOWN) {
            // The dialog has the keyboard, wherever the pointer is.
            const SDL_Keycode nKey = ev.key.keysym.sym;
            if (nKey == SDLK_RETURN || nKey == SDLK_KP_ENTER || nKey == SDLK_SPACE || nKey == SDLK_ESCAPE)
                return true;
            continue;
        }
        if (ev.type == SDL_WINDOWEVENT && ev.window.windowID == nBoxId) {
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE)
                return true;
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                W32Paint(pBox, pWindow);
            continue;
        }
        if (ev.type == SDL_MOUSEMOTION && ev.motion.windowID == nBoxId) {
            const bool bHot = W32InButton(*pBox, ev.motion.x, ev.motion.y);
            if (bHot != pBox->bHot) {
                pBox->bHot = bHot;
                W32Paint(pBox, pWindow);
            }
            continue;
        }
        if (ev.type == SDL_MOUSEBUTTONDOWN && ev.button.windowID == nBoxId && ev.button.button == SDL_BUTTON_LEFT) {
            pBox->bHot = W32InButton(*pBox, ev.button.x, ev.button.y);
            pBox->bPressed = pBox->bHot;
            W32Paint(pBox, pWindow);
            continue;
        }
        if (ev.type == SDL_MOUSEBUTTONUP && ev.button.windowID == nBoxId && ev.button.button == SDL_BUTTON_LEFT) {
            // A click counts when it both starts and ends on the button.
            if (pBox->bPressed && W32InButton(*pBox, ev.button.x, ev.button.y))
                return true;
            pBox->bPressed = false;
            W32Paint(pBox, pWindow);
            continue;
        }
        if (!W32IsInput(ev.type))
            W32TranslateEvent(ev);
        if (W32X11Gone(nBoxId))
            return true;  // another client destroyed the box: as good as closing it
    }
}

void W32DestroyBoxWindow(SDL_Window* pWindow)
{
    W32WaylandForget(pWindow);
    SDL_DestroyWindow(pWindow);
}

std::u32string W32DecodeOrEmpty(LPCSTR psz)
{
    return psz ? TxtDecodeAnsi(psz) : std::u32string();
}

int W32ShowMessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    const std::u32string sText = W32DecodeOrEmpty(lpText);
    const std::u32string sCaption = lpCaption ? TxtDecodeAnsi(lpCaption) : std::u32string(U"Error");
    const std::string sCaptionUtf8 = TxtUtf8(sCaption);

    // Without a screen nobody could answer the dialog: report and go on.
    if (!W32EnsureVideo() || W32VideoIsUnseen() || SDL_GetNumVideoDisplays() < 1) {
        std::fprintf(stderr, "%s: %s\n", sCaptionUtf8.c_str(), TxtUtf8(sText).c_str());
        return IDOK;
    }

    W32Box box;
    box.pFace = TxtFace::Create(U"sans-serif", -TEXT_EM, FW_NORMAL, false, "ko");
    if (W32PageMessageBox(sText, sCaption, uType, box.pFace.get()))
        return IDOK;
    box.uIcon = uType & MB_ICONMASK;
    if (box.uIcon)
        box.pMarkFace = TxtFace::Create(U"sans-serif", -22, FW_BOLD, false, "en");  // a Latin "!" or "i"
    if (box.pFace == nullptr)
        std::fprintf(stderr, "%s: %s\n", sCaptionUtf8.c_str(), TxtUtf8(sText).c_str());
    W32LayOut(&box, sText);

    // Centred on the owner when it is on screen, else on the display.
    SDL_Window* pOwner = nullptr;
    if (const W32Window* pOwnerWnd = W32Find(hWnd); pOwnerWnd && pOwnerWnd->bVisible && !pOwnerWnd->bDestroying)
        pOwner = pOwnerWnd->pWindow;
    int nX = static_cast<int>(SDL_WINDOWPOS_CENTERED), nY = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    if (pOwner && !(SDL_GetWindowFlags(pOwner) & SDL_WINDOW_MINIMIZED)) {
        int nOwnerX, nOwnerY, nOwnerWidth, nOwnerHeight;
        SDL_GetWindowPosition(pOwner, &nOwnerX, &nOwnerY);
        SDL_GetWindowSize(pOwner, &nOwnerWidth, &nOwnerHeight);
        nX = std::max(nOwnerX + (nOwnerWidth - box.nWidth) / 2, 0);
        nY = std::max(nOwnerY + (nOwnerHeight - box.nHeight) / 2, 0);
    }
    SDL_Window* pWindow = SDL_CreateWindow(sCaptionUtf8.c_str(), nX, nY, box.nWidth, box.nHeight,
                                           SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
    if (pWindow == nullptr) {
        std::fprintf(stderr, "win32: message box window failed (%s)\n%s: %s\n", SDL_GetError(), sCaptionUtf8.c_str(),
                     TxtUtf8(sText).c_str());
        return IDOK;
    }
    // Gone however the box ends, also by a failed allocation while it runs.
    std::unique_ptr<SDL_Window, void (*)(SDL_Window*)> window(pWindow, W32DestroyBoxWindow);
    W32X11Track(pWindow);
    if (pOwner)
        SDL_SetWindowModalFor(pWindow, pOwner);  // fails quietly where unsupported
    SDL_ShowWindow(pWindow);
    // SDL's Wayland driver makes the toplevel only when the window is shown,
    // dropping a parent asked for before; the first buffer, which maps it,
    // comes after this.
    if (pOwner && W32WaylandDriver())
        SDL_SetWindowModalFor(pWindow, pOwner);
    // On Wayland the compositor focuses a new window, and a dialog's parent
    // when it closes. Asking would only send an activation token, answered
    // later, by when either window may be gone: sway 1.7 crashes when it
    // then activates a toplevel that was destroyed.
    const bool bAskFocus = !W32WaylandDriver();
    if (bAskFocus) {
        SDL_RaiseWindow(pWindow);
        SDL_SetWindowInputFocus(pWindow);
    }
    // A box nobody can see cannot be answered.
    if (W32WindowSurface(pWindow) == nullptr) {
        std::fprintf(stderr, "win32: the message box cannot be drawn (%s)\n%s: %s\n", SDL_GetError(),
                     sCaptionUtf8.c_str(), TxtUtf8(sText).c_str());
        return IDOK;
    }

    const bool bAnswered = W32RunBox(&box, pWindow);

    window.reset();
    // The focus goes back to the owner, unless the session is ending: the
    // owner is about to be closed.
    const W32Window* pOwnerWnd = W32Find(hWnd);
    if (bAskFocus && bAnswered && pOwner && pOwnerWnd && !pOwnerWnd->bDestroying && pOwnerWnd->pWindow == pOwner) {
        SDL_RaiseWindow(pOwner);
        SDL_SetWindowInputFocus(pOwner);
    }
    return IDOK;
}

}  // namespace

// The boxes the layer draws: an OK button, with no icon or the error,
// warning or information icon, modal to its owner. Windows knows no
// buttons past MB_CANCELTRYCONTINUE; the rest it would show, but this box
// cannot, and answering IDOK for a question would be a lie.
static bool W32CanShowBoxType(UINT uType)
{
    static bool bLogged = false;
    if ((uType & MB_TYPEMASK) > MB_CANCELTRYCONTINUE) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return false;
    }
    const UINT uIcon = uType & MB_ICONMASK;
    if ((uType & MB_TYPEMASK) != MB_OK || (uType & ~static_cast<UINT>(MB_TYPEMASK | MB_ICONMASK)) != 0 ||
        (uIcon != 0 && uIcon != MB_ICONERROR && uIcon != MB_ICONWARNING && uIcon != MB_ICONINFORMATION)) {
        W32LogOnce(&bLogged, "MessageBoxA has only an OK button, and the error, warning or information icon");
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    if (!W32CanShowBoxType(uType))
        return 0;
    if (g_pfnHook)
        return g_pfnHook(hWnd, lpText, lpCaption, uType);
    try {
        return W32ShowMessageBox(hWnd, lpText, lpCaption, uType);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}
