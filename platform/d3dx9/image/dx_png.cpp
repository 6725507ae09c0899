// PNG decoding through libpng, a band of rows at a time, with what it may
// hold bounded.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>

#include "d9_limits.h"
#include "dx_decode.h"

namespace {

// Deflate codes at most 258 bytes in two bits, so a PNG's compressed data
// cannot hold more than 1032 times its own size.
constexpr std::uint64_t DX_DEFLATE_MAX_RATIO = 1032;

// libpng reports errors by longjmp. Each step below is a plain function whose
// frame holds only trivially destructible values, and longjmp lands in that
// same frame, so no destructor is ever skipped. Buffers belong to the caller.

struct DXPngDecoder {
    png_structp png;
    png_infop info;
    DXBytes* pBytes;
    DXImageInfo image;
    bool bInterlaced;
    bool bNoMemory;  // an allocation of libpng's failed
};

void DXPngRead(png_structp png, png_bytep pOut, png_size_t nWant)
{
    auto* pBytes = static_cast<DXBytes*>(png_get_io_ptr(png));
    while (nWant > 0) {
        if (!pBytes->Fill(1))
            png_error(png, "unexpected end of file");
        const std::size_t n = std::min(nWant, pBytes->Avail());
        std::memcpy(pOut, pBytes->Next(), n);
        pBytes->Consume(n);
        pOut += n;
        nWant -= n;
    }
}

[[noreturn]] void DXPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void DXPngWarning(png_structp, png_const_charp) {}

png_voidp DXPngMalloc(png_structp png, png_alloc_size_t nSize)
{
    void* p = std::malloc(nSize);
    if (p == nullptr)
        static_cast<DXPngDecoder*>(png_get_mem_ptr(png))->bNoMemory = true;
    return p;
}

void DXPngFree(png_structp, png_voidp p)
{
    std::free(p);
}

DXImageResult DXPngFailure(const DXPngDecoder* pDec)
{
    return pDec->bNoMemory ? DXImageResult::OutOfMemory : DXImageResult::InvalidData;
}

// Bytes of filtered image data a header implies: each row of each pass
// starts with its filter byte.
std::uint64_t DXPngDataBytes(std::uint32_t nWidth, std::uint32_t nHeight, std::uint32_t nBitsPerPixel, bool bInterlaced)
{
    auto rowBytes = [&](std::uint64_t nCols) { return 1 + (nCols * nBitsPerPixel + 7) / 8; };
    if (!bInterlaced)
        return nHeight * rowBytes(nWidth);
    std::uint64_t nBytes = 0;
    for (int nPass = 0; nPass < 7; ++nPass) {
        const std::uint64_t nCols = PNG_PASS_COLS(nWidth, nPass), nRows = PNG_PASS_ROWS(nHeight, nPass);
        if (nCols > 0)
            nBytes += nRows * rowBytes(nCols);
    }
    return nBytes;
}

// Reads the header and sets up the conversion to 8-bit BGRA.
DXImageResult DXPngBegin(DXPngDecoder* pDec)
{
    png_structp png = pDec->png;
    png_infop info = pDec->info;
    if (setjmp(png_jmpbuf(png)))
        return DXPngFailure(pDec);

    png_set_read_fn(png, pDec->pBytes, DXPngRead);
    png_set_user_limits(png, D9_MAX_SIDE, D9_MAX_SIDE);
    // A damaged chunk of any kind means a damaged file.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // Chunks that do not change the texels are skipped as they are read, their
    // CRCs still checked, instead of being held: a text chunk may claim a
    // gigabyte, or unpack to megabytes from a few bytes.
    static const png_byte s_abSkipped[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                          "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, s_abSkipped, sizeof s_abSkipped / 5);
    // What is left (a palette, its transparency) is small.
    png_set_chunk_malloc_max(png, 1u << 20);
    png_read_info(png, info);

    png_uint_32 nWidth = 0, nHeight = 0;
    int nDepth = 0, nColorType = 0, nInterlace = 0;
    png_get_IHDR(png, info, &nWidth, &nHeight, &nDepth, &nColorType, &nInterlace, nullptr, nullptr);
    pDec->bInterlaced = nInterlace != PNG_INTERLACE_NONE;

    // What is left of the file must be able to hold the pixels, or a few
    // bytes claiming 16384 x 16384 would cost a full decode's time.
    const std::uint64_t nData =
        DXPngDataBytes(nWidth, nHeight, png_get_channels(png, info) * nDepth, pDec->bInterlaced);
    if (nData > DX_DEFLATE_MAX_RATIO * pDec->pBytes->Left())
        return DXImageResult::InvalidData;
    if (pDec->bInterlaced && std::uint64_t{nWidth} * nHeight * 4 > DX_MAX_HELD_BYTES)
        return DXImageResult::OutOfMemory;

    const bool bTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    pDec->image.bAlpha = bTrns || (nColorType & PNG_COLOR_MASK_ALPHA) != 0;
    // No gamma handling is asked for: texels come out as stored in the file.
    if (nColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (nColorType == PNG_COLOR_TYPE_GRAY && nDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (bTrns)
        png_set_tRNS_to_alpha(png);
    if (nDepth == 16)
        png_set_scale_16(png);
    if (nColorType == PNG_COLOR_TYPE_GRAY || nColorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where the file has no alpha
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(nWidth) * 4)
        return DXImageResult::InvalidData;
    pDec->image.nWidth = nWidth;
    pDec->image.nHeight = nHeight;
    pDec->image.eFormat = DXImageFileFormat::Png;
    return DXImageResult::Ok;
}

// A band of rows, in one call into libpng.
DXImageResult DXPngReadRows(DXPngDecoder* pDec, std::uint32_t* pRows, std::uint32_t nRows)
{
    png_bytep apRows[DX_ROW_BAND];
    for (std::uint32_t i = 0; i < nRows; ++i)
        apRows[i] = reinterpret_cast<png_bytep>(pRows + std::size_t{pDec->image.nWidth} * i);
    if (setjmp(png_jmpbuf(pDec->png)))
        return DXPngFailure(pDec);
    png_read_rows(pDec->png, apRows, nullptr, nRows);
    return DXImageResult::Ok;
}

// Interlaced images need every row at once for the passes.
DXImageResult DXPngReadImage(DXPngDecoder* pDec, png_bytep* apRows)
{
    if (setjmp(png_jmpbuf(pDec->png)))
        return DXPngFailure(pDec);
    png_read_image(pDec->png, apRows);
    return DXImageResult::Ok;
}

// Reads through IEND, so damage or truncation after the pixels fails too.
DXImageResult DXPngEnd(DXPngDecoder* pDec)
{
    if (setjmp(png_jmpbuf(pDec->png)))
        return DXPngFailure(pDec);
    png_read_end(pDec->png, nullptr);
    return DXImageResult::Ok;
}

DXImageResult DXPngRows(DXPngDecoder* pDec, DXImageSink* pSink)
{
    const std::uint32_t nWidth = pDec->image.nWidth, nHeight = pDec->image.nHeight;
    if (!pDec->bInterlaced)
        return DXStreamRows(nWidth, nHeight, pSink, [pDec](std::uint32_t* pRows, std::uint32_t nRows) {
            return DXPngReadRows(pDec, pRows, nRows);
        });
    const std::unique_ptr<std::uint32_t[]> pImage = DXAllocTexels(std::size_t{nWidth} * nHeight);
    const std::unique_ptr<png_bytep[]> apRows(new (std::nothrow) png_bytep[nHeight]);
    if (!pImage || !apRows)
        return DXImageResult::OutOfMemory;
    for (std::uint32_t y = 0; y < nHeight; ++y)
        apRows[y] = reinterpret_cast<png_bytep>(&pImage[std::size_t{y} * nWidth]);
    const DXImageResult eResult = DXPngReadImage(pDec, apRows.get());
    if (eResult != DXImageResult::Ok)
        return eResult;
    for (std::uint32_t y = 0; y < nHeight; ++y)
        pSink->Row(&pImage[std::size_t{y} * nWidth]);
    return DXImageResult::Ok;
}

}  // namespace

DXImageResult DXReadPng(DXBytes* pBytes, DXImageSink* pSink)
{
    DXPngDecoder dec{};
    dec.pBytes = pBytes;
    dec.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, DXPngError, DXPngWarning, &dec, DXPngMalloc,
                                       DXPngFree);
    if (!dec.png)
        return DXImageResult::OutOfMemory;
    dec.info = png_create_info_struct(dec.png);

    DXImageResult eResult = dec.info ? DXPngBegin(&dec) : DXImageResult::OutOfMemory;
    if (eResult == DXImageResult::Ok && !pSink->Start(dec.image))
        eResult = DXImageResult::Stopped;
    if (eResult == DXImageResult::Ok)
        eResult = DXPngRows(&dec, pSink);
    if (eResult == DXImageResult::Ok)
        eResult = DXPngEnd(&dec);
    png_destroy_read_struct(&dec.png, dec.info ? &dec.info : nullptr, nullptr);
    return eResult;
}
