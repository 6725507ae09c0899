// The desktop has no page around its windows.
#include "w32_page.h"

Uint32 W32PageWindowFlags(Uint32 dwFlags) { return dwFlags; }
void W32PageStart() {}
bool W32PageFrame(SDL_Window*, int*, int*, int*, int*) { return false; }
bool W32PageFit(SDL_Window*) { return false; }
bool W32PageShowCanvasPixels(SDL_Surface*, const SDL_Rect*, int) { return false; }
bool W32PageShowsBackdrop() { return false; }
bool W32PageMessageBox(const std::u32string&, const std::u32string&, UINT, TxtFace*) { return false; }
