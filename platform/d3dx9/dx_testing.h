// Layer extension for tests: what the font has rasterised. Not part of the
// D3DX 9 API; the program never includes it.
#pragma once

#include "d3dx9.h"

// Glyphs the font's face has rasterised so far; a cached glyph adds none.
int DXFontRasterisedCount(ID3DXFont* pFont);
