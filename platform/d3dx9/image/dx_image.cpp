// Image files for textures: reading, and PNG and JPEG decoding row by row.
#include "dx_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "d9_limits.h"

// BGRA bytes in memory read as 0xAARRGGBB words only on little-endian hosts.
static_assert(std::endian::native == std::endian::little, "texel byte order assumes little-endian");

namespace {

constexpr std::uint64_t DX_MAX_FILE_BYTES = 64u << 20;
// Interlaced PNGs and progressive JPEGs cannot be streamed: every texel (or
// every coefficient) is held until the last pass. This bounds what is held,
// so that no picture needs more than about a hundred megabytes to load:
// 4096 x 4096 interlaced, about 22 million pixels of progressive colour JPEG.
constexpr std::size_t DX_MAX_HELD_BYTES = 64u << 20;
// Deflate codes at most 258 bytes in two bits, so a PNG's compressed data
// cannot hold more than 1032 times its own size.
constexpr std::uint64_t DX_DEFLATE_MAX_RATIO = 1032;

// ----------------------------------------------------------------- the bytes

// The bytes of a picture, handed out in pieces: a block of memory all at
// once, or a regular file through a buffer. A file is read only up to the
// size it had when opened, so one that grows cannot keep a read going.
class DXBytes {
public:
    DXBytes(const std::uint8_t* pData, std::size_t nSize) : m_pNext(pData), m_nAvail(nSize) {}
    DXBytes(int nFd, std::uint64_t nSize) : m_nFd(nFd), m_nUnread(nSize) {}
    DXBytes(const DXBytes&) = delete;
    DXBytes& operator=(const DXBytes&) = delete;

    // Makes at least nWant unread bytes available at Next(), fewer only at the
    // end of the input (or of what can be read of it). False when none are left.
    bool Fill(std::size_t nWant)
    {
        if (m_nAvail >= nWant || m_nFd < 0 || m_nUnread == 0)
            return m_nAvail > 0;
        if (m_nAvail > 0)
            std::memmove(m_abBuffer, m_pNext, m_nAvail);
        m_pNext = m_abBuffer;
        while (m_nAvail < nWant && m_nUnread > 0) {
            const std::size_t nRoom = std::min<std::uint64_t>(sizeof m_abBuffer - m_nAvail, m_nUnread);
            const ssize_t n = read(m_nFd, m_abBuffer + m_nAvail, nRoom);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {  // an error, or the file shrank under us: its end
                m_nUnread = 0;
                break;
            }
            m_nAvail += static_cast<std::size_t>(n);
            m_nUnread -= static_cast<std::uint64_t>(n);
        }
        return m_nAvail > 0;
    }
    const std::uint8_t* Next() const { return m_pNext; }
    std::size_t Avail() const { return m_nAvail; }
    void Consume(std::size_t n)
    {
        m_pNext += n;
        m_nAvail -= n;
    }
    // Bytes not yet handed out, read or not.
    std::uint64_t Left() const { return m_nAvail + m_nUnread; }

private:
    int m_nFd = -1;
    const std::uint8_t* m_pNext = nullptr;
    std::size_t m_nAvail = 0;
    std::uint64_t m_nUnread = 0;  // file bytes not yet read into the buffer
    std::uint8_t m_abBuffer[1 << 16];
};

// Texel rows, or a whole held picture: an allocation that may fail.
std::unique_ptr<std::uint32_t[]> DXAllocTexels(std::size_t nCount)
{
    return std::unique_ptr<std::uint32_t[]>(new (std::nothrow) std::uint32_t[nCount]);
}

// ------------------------------------------------------------------------ PNG
//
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

[[noreturn]] void DXPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void DXPngWarning(png_structp, png_const_charp) {}

png_voidp DXPngMalloc(png_structp png, png_alloc_size_t nSize)
{
    void* p = std::malloc(nSize);
    if (p == nullptr)
        static_cast<DXPngDecoder*>(png_get_mem_ptr(png))->bNoMemory = true;
    return p;
}

void DXPngFree(png_structp, png_voidp p) { std::free(p); }

DXImageResult DXPngFailure(const DXPngDecoder* pDec)
{
    return pDec->bNoMemory ? DXImageResult::OutOfMemory : DXImageResult::InvalidData;
}

// Bytes of filtered image data a header implies: each row of each pass
// starts with its filter byte.
std::uint64_t DXPngDataBytes(std::uint32_t nWidth, std::uint32_t nHeight, std::uint32_t nBitsPerPixel,
                             bool bInterlaced)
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
    const std::uint64_t nData = DXPngDataBytes(nWidth, nHeight, png_get_channels(png, info) * nDepth,
                                               pDec->bInterlaced);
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

DXImageResult DXPngReadRow(DXPngDecoder* pDec, std::uint32_t* pRow)
{
    if (setjmp(png_jmpbuf(pDec->png)))
        return DXPngFailure(pDec);
    png_read_row(pDec->png, reinterpret_cast<png_bytep>(pRow), nullptr);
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
    if (!pDec->bInterlaced) {
        const std::unique_ptr<std::uint32_t[]> pRow = DXAllocTexels(nWidth);
        if (!pRow)
            return DXImageResult::OutOfMemory;
        for (std::uint32_t y = 0; y < nHeight; ++y) {
            const DXImageResult eResult = DXPngReadRow(pDec, pRow.get());
            if (eResult != DXImageResult::Ok)
                return eResult;
            pSink->Row(pRow.get());
        }
        return DXImageResult::Ok;
    }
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

// ----------------------------------------------------------------------- JPEG
//
// Same shape as the PNG steps: libjpeg's error_exit longjmps into the frame of
// the step that called it.

struct DXJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jb;
};

struct DXJpegSource {
    jpeg_source_mgr mgr;
    DXBytes* pBytes;
    std::size_t nGiven;  // bytes last handed to libjpeg, all used when it asks again
};

struct DXJpegDecoder {
    jpeg_decompress_struct cinfo;
    DXJpegError err;
    DXJpegSource source;
    bool bCreated;
};

[[noreturn]] void DXJpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<DXJpegError*>(cinfo->err)->jb, 1);
}

// libjpeg reports damaged entropy data and a missing end as warnings and
// carries on with made-up texels; for us those are failures.
void DXJpegEmitMessage(j_common_ptr cinfo, int nLevel)
{
    if (nLevel < 0)
        std::longjmp(reinterpret_cast<DXJpegError*>(cinfo->err)->jb, 1);
}

void DXJpegOutputMessage(j_common_ptr) {}

DXImageResult DXJpegFailure(const DXJpegDecoder* pDec)
{
    const int nCode = pDec->err.mgr.msg_code;
    return nCode == JERR_OUT_OF_MEMORY || nCode == JERR_NO_BACKING_STORE ? DXImageResult::OutOfMemory
                                                                          : DXImageResult::InvalidData;
}

void DXJpegInitSource(j_decompress_ptr) {}

void DXJpegTermSource(j_decompress_ptr) {}

boolean DXJpegFillInput(j_decompress_ptr cinfo)
{
    auto* pSource = reinterpret_cast<DXJpegSource*>(cinfo->src);
    DXBytes* pBytes = pSource->pBytes;
    pBytes->Consume(pSource->nGiven);
    pSource->nGiven = 0;
    if (!pBytes->Fill(1)) {
        // The usual answer to a file cut short: a warning, which fails the
        // read, and an end marker in case it does not.
        static const JOCTET s_abEnd[2] = {0xFF, JPEG_EOI};
        WARNMS(cinfo, JWRN_JPEG_EOF);
        pSource->mgr.next_input_byte = s_abEnd;
        pSource->mgr.bytes_in_buffer = sizeof s_abEnd;
        return TRUE;
    }
    pSource->mgr.next_input_byte = pBytes->Next();
    pSource->mgr.bytes_in_buffer = pSource->nGiven = pBytes->Avail();
    return TRUE;
}

void DXJpegSkipInput(j_decompress_ptr cinfo, long nSkip)
{
    jpeg_source_mgr* pMgr = cinfo->src;
    while (nSkip > static_cast<long>(pMgr->bytes_in_buffer)) {
        nSkip -= static_cast<long>(pMgr->bytes_in_buffer);
        DXJpegFillInput(cinfo);
    }
    if (nSkip > 0) {
        pMgr->next_input_byte += nSkip;
        pMgr->bytes_in_buffer -= static_cast<std::size_t>(nSkip);
    }
}

DXImageResult DXJpegBegin(DXJpegDecoder* pDec)
{
    j_decompress_ptr cinfo = &pDec->cinfo;
    cinfo->err = jpeg_std_error(&pDec->err.mgr);
    pDec->err.mgr.error_exit = DXJpegErrorExit;
    pDec->err.mgr.emit_message = DXJpegEmitMessage;
    pDec->err.mgr.output_message = DXJpegOutputMessage;
    if (setjmp(pDec->err.jb))
        return DXJpegFailure(pDec);

    jpeg_create_decompress(cinfo);
    pDec->bCreated = true;
    // Backing-store-free libjpeg refuses arrays beyond this rather than
    // allocate them: a second bound behind the check of the header below.
    cinfo->mem->max_memory_to_use = static_cast<long>(DX_MAX_HELD_BYTES + (16u << 20));
    DXJpegSource& source = pDec->source;
    source.mgr.init_source = DXJpegInitSource;
    source.mgr.fill_input_buffer = DXJpegFillInput;
    source.mgr.skip_input_data = DXJpegSkipInput;
    source.mgr.resync_to_restart = jpeg_resync_to_restart;
    source.mgr.term_source = DXJpegTermSource;
    source.mgr.next_input_byte = nullptr;
    source.mgr.bytes_in_buffer = 0;
    cinfo->src = &source.mgr;
    jpeg_read_header(cinfo, TRUE);

    if (cinfo->image_width == 0 || cinfo->image_height == 0 || cinfo->image_width > D9_MAX_SIDE ||
        cinfo->image_height > D9_MAX_SIDE)
        return DXImageResult::InvalidData;
    // CMYK and YCCK need a colour profile to look right; refused rather than guessed.
    if (cinfo->jpeg_color_space != JCS_GRAYSCALE && cinfo->jpeg_color_space != JCS_YCbCr &&
        cinfo->jpeg_color_space != JCS_RGB)
        return DXImageResult::InvalidData;
    if (cinfo->progressive_mode) {
        // Every coefficient is kept until the last scan.
        std::uint64_t nCoefBytes = 0;
        for (int i = 0; i < cinfo->num_components; ++i) {
            const jpeg_component_info& comp = cinfo->comp_info[i];
            nCoefBytes += std::uint64_t{comp.width_in_blocks} * comp.height_in_blocks * sizeof(JBLOCK);
        }
        if (nCoefBytes > DX_MAX_HELD_BYTES)
            return DXImageResult::OutOfMemory;
    }
    cinfo->out_color_space = JCS_EXT_BGRA;  // alpha bytes come out as 0xFF
    return DXImageResult::Ok;
}

DXImageResult DXJpegStart(DXJpegDecoder* pDec)
{
    j_decompress_ptr cinfo = &pDec->cinfo;
    if (setjmp(pDec->err.jb))
        return DXJpegFailure(pDec);
    jpeg_start_decompress(cinfo);
    const bool bOk = cinfo->output_components == 4 && cinfo->output_width == cinfo->image_width &&
                     cinfo->output_height == cinfo->image_height;
    return bOk ? DXImageResult::Ok : DXImageResult::InvalidData;
}

DXImageResult DXJpegReadRow(DXJpegDecoder* pDec, std::uint32_t* pRow)
{
    if (setjmp(pDec->err.jb))
        return DXJpegFailure(pDec);
    JSAMPROW pSamples = reinterpret_cast<JSAMPROW>(pRow);
    return jpeg_read_scanlines(&pDec->cinfo, &pSamples, 1) == 1 ? DXImageResult::Ok : DXImageResult::InvalidData;
}

// Reads through EOI, so a file cut after its last scan fails too.
DXImageResult DXJpegEnd(DXJpegDecoder* pDec)
{
    if (setjmp(pDec->err.jb))
        return DXJpegFailure(pDec);
    jpeg_finish_decompress(&pDec->cinfo);
    return DXImageResult::Ok;
}

DXImageResult DXJpegRows(DXJpegDecoder* pDec, DXImageSink* pSink)
{
    const std::uint32_t nWidth = pDec->cinfo.output_width, nHeight = pDec->cinfo.output_height;
    const std::unique_ptr<std::uint32_t[]> pRow = DXAllocTexels(nWidth);
    if (!pRow)
        return DXImageResult::OutOfMemory;
    for (std::uint32_t y = 0; y < nHeight; ++y) {
        const DXImageResult eResult = DXJpegReadRow(pDec, pRow.get());
        if (eResult != DXImageResult::Ok)
            return eResult;
        pSink->Row(pRow.get());
    }
    return DXImageResult::Ok;
}

DXImageResult DXReadJpeg(DXBytes* pBytes, DXImageSink* pSink)
{
    DXJpegDecoder dec{};
    dec.source.pBytes = pBytes;
    DXImageResult eResult = DXJpegBegin(&dec);
    if (eResult == DXImageResult::Ok) {
        DXImageInfo info;
        info.nWidth = dec.cinfo.image_width;
        info.nHeight = dec.cinfo.image_height;
        info.eFormat = DXImageFileFormat::Jpeg;
        if (!pSink->Start(info))
            eResult = DXImageResult::Stopped;
    }
    if (eResult == DXImageResult::Ok)
        eResult = DXJpegStart(&dec);
    if (eResult == DXImageResult::Ok)
        eResult = DXJpegRows(&dec, pSink);
    if (eResult == DXImageResult::Ok)
        eResult = DXJpegEnd(&dec);
    if (dec.bCreated)
        jpeg_destroy_decompress(&dec.cinfo);
    return eResult;
}

DXImageResult DXReadImage(DXBytes* pBytes, DXImageSink* pSink)
{
    static const std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const std::uint8_t JPEG_START[3] = {0xFF, 0xD8, 0xFF};
    pBytes->Fill(sizeof PNG_SIGNATURE);
    auto startsWith = [&](const std::uint8_t* pSig, std::size_t n) {
        return pBytes->Avail() >= n && std::memcmp(pBytes->Next(), pSig, n) == 0;
    };
    if (startsWith(PNG_SIGNATURE, sizeof PNG_SIGNATURE))
        return DXReadPng(pBytes, pSink);
    if (startsWith(JPEG_START, sizeof JPEG_START))
        return DXReadJpeg(pBytes, pSink);
    return DXImageResult::InvalidData;
}

}  // namespace

DXImageResult DXReadImageFile(const char* pszPath, DXImageSink* pSink)
{
    if (pszPath == nullptr || pSink == nullptr)
        return DXImageResult::InvalidData;
    // Non-blocking, so that opening a FIFO cannot stall us; only regular
    // files are read, as devices such as /dev/zero never end.
    const int nFd = open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0)
        return DXImageResult::InvalidData;
    struct stat st;
    DXImageResult eResult = DXImageResult::InvalidData;
    if (fstat(nFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= DX_MAX_FILE_BYTES) {
        DXBytes bytes(nFd, static_cast<std::uint64_t>(st.st_size));
        eResult = DXReadImage(&bytes, pSink);
    }
    close(nFd);
    return eResult;
}

DXImageResult DXReadImageMemory(const std::uint8_t* pData, std::size_t nSize, DXImageSink* pSink)
{
    if (pData == nullptr || pSink == nullptr)
        return DXImageResult::InvalidData;
    DXBytes bytes(pData, nSize);
    return DXReadImage(&bytes, pSink);
}
