// Image files for textures: PNG and JPEG decoding, colour key, fitting to a size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class DXImageFileFormat { Png, Jpeg };

// Texels are A8R8G8B8 (0xAARRGGBB), row-major, no padding.
struct DXImage {
    std::uint32_t nWidth = 0, nHeight = 0;
    DXImageFileFormat eFormat = DXImageFileFormat::Png;
    std::vector<std::uint32_t> aPixels;
};

// Decodes a PNG or a JPEG file, told apart by its signature, not its name.
// Returns false on any problem: missing or non-regular file, larger than the
// size bound, a side beyond 16384, truncation, corruption. pImage is left
// empty then.
bool DXDecodeImageFile(const char* pszPath, DXImage* pImage);

// Replaces every texel equal to dwColorKey (alpha included) with 0x00000000.
// A key of 0 means none.
void DXApplyColorKey(DXImage* pImage, std::uint32_t dwColorKey);

// Fits the image to nWidth x nHeight into pDst (nPitch bytes per row, texels
// as A8R8G8B8): an exact copy when the sizes agree, otherwise a separable tent
// filter, premultiplied by alpha so transparent texels lend no colour.
void DXFitImage(const DXImage& image, std::uint32_t nWidth, std::uint32_t nHeight,
                void* pDst, std::size_t nPitch);
