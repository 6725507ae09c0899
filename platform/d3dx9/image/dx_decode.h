// Layer-internal: what the PNG and the JPEG decoder share, and how the
// reader reaches them.
#pragma once

#include <algorithm>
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

// Rows a streamed picture is decoded in per step. Where setjmp is emulated
// (WebAssembly), every call made by a function that calls it goes out
// through the host and back, so each step reads a band of rows.
constexpr std::uint32_t DX_ROW_BAND = 16;

// A streamed picture's rows, top to bottom, decoded DX_ROW_BAND at a time by
// readRows(pRows, nRows) into the band held and handed to the sink one by
// one; readRows's result other than Ok ends the read with it.
template <class ReadRows>
DXImageResult DXStreamRows(std::uint32_t nWidth, std::uint32_t nHeight, DXImageSink* pSink, ReadRows readRows)
{
    const std::unique_ptr<std::uint32_t[]> pBand = DXAllocTexels(std::size_t{nWidth} * DX_ROW_BAND);
    if (!pBand)
        return DXImageResult::OutOfMemory;
    for (std::uint32_t y = 0; y < nHeight; y += DX_ROW_BAND) {
        const std::uint32_t nRows = std::min(nHeight - y, DX_ROW_BAND);
        const DXImageResult eResult = readRows(pBand.get(), nRows);
        if (eResult != DXImageResult::Ok)
            return eResult;
        for (std::uint32_t i = 0; i < nRows; ++i)
            pSink->Row(pBand.get() + std::size_t{nWidth} * i);
    }
    return DXImageResult::Ok;
}

// Each decodes a picture whose signature it was chosen by, from the start of
// pBytes.
DXImageResult DXReadPng(DXBytes* pBytes, DXImageSink* pSink);
DXImageResult DXReadJpeg(DXBytes* pBytes, DXImageSink* pSink);
