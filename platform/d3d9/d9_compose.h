// Layer-internal: what a sprite batch is made of, as the device composes it.
#pragma once

#include <cstdint>

#include "d3d9.h"

class D9Texture;

// Maps a source point (x, y) to the target: (x * a + y * c + tx, x * b + y * d + ty),
// the row-vector convention of the matrices that produce it.
struct D9Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const D9Affine&) const = default;
};

// A fresh identity for texel content (a texture's texels as last written, a
// font's glyph masks): two draws from the same identity read the same texels.
std::uint64_t D9NewSourceId();

constexpr int D9_COVERAGE_SLACK = 8;

// One queued draw: a rectangle of a texture or of 8-bit coverage, mapped onto
// the target, modulated by a colour. Texels are read when it is drawn.
struct D9DrawItem {
    const D9Texture* pTexture = nullptr;  // or null with pCoverage
    // A glyph mask, alpha = coverage x colour alpha; readable for
    // D9_COVERAGE_SLACK bytes past its last row.
    const std::uint8_t* pCoverage = nullptr;
    int nPitch = 0;                                                // bytes per coverage row
    int nSrcLeft = 0, nSrcTop = 0, nSrcRight = 0, nSrcBottom = 0;  // right and bottom exclusive
    D9Affine xf;                                                   // absolute source coordinates to target pixels
    D3DCOLOR dwColor = 0xFFFFFFFF;
    std::uint64_t nSource = 0;  // D9NewSourceId of the texels read
    bool operator==(const D9DrawItem&) const = default;
};
