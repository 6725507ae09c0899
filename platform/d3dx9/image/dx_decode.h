// Layer-internal: what the PNG and the JPEG decoder share, and how the
// reader reaches them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "dx_image.h"
#include "dx_image_source.h"

// BGRA bytes in memory read as 0xAARRGGBB words only on little-endian hosts.
static_assert(std::endian::native == std::endian::little, "texel byte order assumes little-endian");

// Interlaced PNGs and progressive JPEGs cannot be streamed: every texel (or
// every coefficient) is held until the last pass. This bounds what is held,
// so that no picture needs more than about a hundred megabytes to load:
// 4096 x 4096 interlaced, about 22 million pixels of progressive colour JPEG.
constexpr std::size_t DX_MAX_HELD_BYTES = 64u << 20;

// Texel rows, or a whole held picture: an allocation that may fail.
inline std::unique_ptr<std::uint32_t[]> DXAllocTexels(std::size_t nCount)
{
    return std::unique_ptr<std::uint32_t[]>(new (std::nothrow) std::uint32_t[nCount]);
}

// A streamed picture's rows, top to bottom, each decoded by readRow(pRow)
// into the one row held and handed to the sink; readRow's result other than
// Ok ends the read with it.
template <class ReadRow>
DXImageResult DXStreamRows(std::uint32_t nWidth, std::uint32_t nHeight, DXImageSink* pSink, ReadRow readRow)
{
    const std::unique_ptr<std::uint32_t[]> pRow = DXAllocTexels(nWidth);
    if (!pRow)
        return DXImageResult::OutOfMemory;
    for (std::uint32_t y = 0; y < nHeight; ++y) {
        const DXImageResult eResult = readRow(pRow.get());
        if (eResult != DXImageResult::Ok)
            return eResult;
        pSink->Row(pRow.get());
    }
    return DXImageResult::Ok;
}

// Each decodes a picture whose signature it was chosen by, from the start of
// pBytes.
DXImageResult DXReadPng(DXBytes* pBytes, DXImageSink* pSink);
DXImageResult DXReadJpeg(DXBytes* pBytes, DXImageSink* pSink);
