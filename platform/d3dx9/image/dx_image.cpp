// Image files for textures: reading, PNG and JPEG decoding, colour key, fitting.
#include "dx_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "d9_limits.h"

// BGRA bytes in memory read as 0xAARRGGBB words only on little-endian hosts.
static_assert(std::endian::native == std::endian::little, "texel byte order assumes little-endian");

namespace {

constexpr std::size_t DX_MAX_FILE_BYTES = 64u << 20;
// Progressive JPEGs keep every coefficient until the last scan. This admits
// 16384 x 16384 with chroma halved both ways, and 8192 x 8192 in any layout.
constexpr std::uint64_t DX_MAX_JPEG_COEF_BYTES = 768ull << 20;
constexpr std::uint32_t DX_ROWS_PER_STEP = 64;

// ---------------------------------------------------------------- file reading

// The file's bytes, bounded. Opened non-blocking so a FIFO cannot stall us, and
// only regular files are read: devices such as /dev/zero never end.
bool DXReadFileBounded(const char* pszPath, std::vector<std::uint8_t>* pData)
{
    const int fd = open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
               static_cast<std::uint64_t>(st.st_size) <= DX_MAX_FILE_BYTES;
    if (bOk) {
        pData->resize(static_cast<std::size_t>(st.st_size));
        std::size_t nDone = 0;
        while (nDone < pData->size()) {
            const ssize_t n = read(fd, pData->data() + nDone, pData->size() - nDone);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {  // an error, or the file shrank under us
                bOk = false;
                break;
            }
            nDone += static_cast<std::size_t>(n);
        }
    }
    close(fd);
    return bOk;
}

// ------------------------------------------------------------------------ PNG
//
// libpng reports errors by longjmp. Each step below is a plain function whose
// frame holds only trivially destructible values, and longjmp lands in that
// same frame, so no destructor is ever skipped. Buffers belong to the caller.

struct DXPngSource {
    const std::uint8_t* pData;
    std::size_t nSize;
    std::size_t nPos;
};

struct DXPngDecoder {
    png_structp png;
    png_infop info;
    DXPngSource source;
    std::uint32_t nWidth, nHeight;
    bool bInterlaced;
};

void DXPngRead(png_structp png, png_bytep pOut, png_size_t nWant)
{
    auto* pSrc = static_cast<DXPngSource*>(png_get_io_ptr(png));
    if (nWant > pSrc->nSize - pSrc->nPos)
        png_error(png, "unexpected end of file");
    std::memcpy(pOut, pSrc->pData + pSrc->nPos, nWant);
    pSrc->nPos += nWant;
}

[[noreturn]] void DXPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void DXPngWarning(png_structp, png_const_charp) {}

// Reads the header and sets up the conversion to 8-bit BGRA.
bool DXPngBegin(DXPngDecoder* pDec)
{
    png_structp png = pDec->png;
    png_infop info = pDec->info;
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_read_fn(png, &pDec->source, DXPngRead);
    png_set_user_limits(png, D9_MAX_SIDE, D9_MAX_SIDE);
    // A damaged chunk of any kind means a damaged file.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, info);

    png_uint_32 nWidth = 0, nHeight = 0;
    int nDepth = 0, nColorType = 0, nInterlace = 0;
    png_get_IHDR(png, info, &nWidth, &nHeight, &nDepth, &nColorType, &nInterlace, nullptr, nullptr);

    // No gamma handling is asked for: texels come out as stored in the file.
    if (nColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (nColorType == PNG_COLOR_TYPE_GRAY && nDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (nDepth == 16)
        png_set_scale_16(png);
    if (nColorType == PNG_COLOR_TYPE_GRAY || nColorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where the file has no alpha
    const int nPasses = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(nWidth) * 4)
        return false;
    pDec->nWidth = nWidth;
    pDec->nHeight = nHeight;
    pDec->bInterlaced = nPasses > 1;
    return true;
}

// Non-interlaced images go a band of rows at a time, so a short file that
// claims a large size fails before much memory is touched.
bool DXPngReadRows(DXPngDecoder* pDec, std::uint32_t* pFirst, std::uint32_t nRows)
{
    png_bytep apRows[DX_ROWS_PER_STEP];
    for (std::uint32_t i = 0; i < nRows; ++i)
        apRows[i] = reinterpret_cast<png_bytep>(pFirst + static_cast<std::size_t>(i) * pDec->nWidth);
    if (setjmp(png_jmpbuf(pDec->png)))
        return false;
    png_read_rows(pDec->png, apRows, nullptr, nRows);
    return true;
}

// Interlaced images need every row at once for the passes.
bool DXPngReadImage(DXPngDecoder* pDec, png_bytep* apRows)
{
    if (setjmp(png_jmpbuf(pDec->png)))
        return false;
    png_read_image(pDec->png, apRows);
    return true;
}

// Reads through IEND, so damage or truncation after the pixels fails too.
bool DXPngEnd(DXPngDecoder* pDec)
{
    if (setjmp(png_jmpbuf(pDec->png)))
        return false;
    png_read_end(pDec->png, nullptr);
    return true;
}

bool DXDecodePng(const std::vector<std::uint8_t>& data, DXImage* pImage)
{
    DXPngDecoder dec{};
    dec.source = {data.data(), data.size(), 0};
    dec.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, DXPngError, DXPngWarning);
    if (!dec.png)
        return false;
    dec.info = png_create_info_struct(dec.png);

    bool bOk = dec.info && DXPngBegin(&dec);
    if (bOk) {
        const std::size_t nTexels = static_cast<std::size_t>(dec.nWidth) * dec.nHeight;
        if (dec.bInterlaced) {
            pImage->aPixels.resize(nTexels);
            std::vector<png_bytep> apRows(dec.nHeight);
            for (std::uint32_t y = 0; y < dec.nHeight; ++y)
                apRows[y] = reinterpret_cast<png_bytep>(&pImage->aPixels[static_cast<std::size_t>(y) * dec.nWidth]);
            bOk = DXPngReadImage(&dec, apRows.data());
        } else {
            pImage->aPixels.reserve(nTexels);
            for (std::uint32_t y = 0; bOk && y < dec.nHeight; y += DX_ROWS_PER_STEP) {
                const std::uint32_t nRows = std::min(DX_ROWS_PER_STEP, dec.nHeight - y);
                pImage->aPixels.resize(static_cast<std::size_t>(y + nRows) * dec.nWidth);
                bOk = DXPngReadRows(&dec, &pImage->aPixels[static_cast<std::size_t>(y) * dec.nWidth], nRows);
            }
        }
        bOk = bOk && DXPngEnd(&dec);
    }
    png_destroy_read_struct(&dec.png, dec.info ? &dec.info : nullptr, nullptr);
    if (!bOk)
        return false;
    pImage->nWidth = dec.nWidth;
    pImage->nHeight = dec.nHeight;
    pImage->eFormat = DXImageFileFormat::Png;
    return true;
}

// ----------------------------------------------------------------------- JPEG
//
// Same shape as the PNG steps: libjpeg's error_exit longjmps into the frame of
// the step that called it.

struct DXJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jb;
};

struct DXJpegDecoder {
    jpeg_decompress_struct cinfo;
    DXJpegError err;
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

bool DXJpegBegin(DXJpegDecoder* pDec, const std::uint8_t* pData, std::size_t nSize)
{
    j_decompress_ptr cinfo = &pDec->cinfo;
    cinfo->err = jpeg_std_error(&pDec->err.mgr);
    pDec->err.mgr.error_exit = DXJpegErrorExit;
    pDec->err.mgr.emit_message = DXJpegEmitMessage;
    pDec->err.mgr.output_message = DXJpegOutputMessage;
    if (setjmp(pDec->err.jb))
        return false;

    jpeg_create_decompress(cinfo);
    pDec->bCreated = true;
    jpeg_mem_src(cinfo, pData, static_cast<unsigned long>(nSize));
    jpeg_read_header(cinfo, TRUE);

    if (cinfo->image_width == 0 || cinfo->image_height == 0 || cinfo->image_width > D9_MAX_SIDE ||
        cinfo->image_height > D9_MAX_SIDE)
        return false;
    // CMYK and YCCK need a colour profile to look right; refused rather than guessed.
    if (cinfo->jpeg_color_space != JCS_GRAYSCALE && cinfo->jpeg_color_space != JCS_YCbCr &&
        cinfo->jpeg_color_space != JCS_RGB)
        return false;
    if (cinfo->progressive_mode) {
        std::uint64_t nCoefBytes = 0;
        for (int i = 0; i < cinfo->num_components; ++i) {
            const jpeg_component_info& comp = cinfo->comp_info[i];
            nCoefBytes += std::uint64_t{comp.width_in_blocks} * comp.height_in_blocks * sizeof(JBLOCK);
        }
        if (nCoefBytes > DX_MAX_JPEG_COEF_BYTES)
            return false;
    }
    cinfo->out_color_space = JCS_EXT_BGRA;  // alpha bytes come out as 0xFF
    jpeg_start_decompress(cinfo);
    return cinfo->output_components == 4 && cinfo->output_width == cinfo->image_width &&
           cinfo->output_height == cinfo->image_height;
}

bool DXJpegReadRows(DXJpegDecoder* pDec, std::uint32_t* pFirst, std::uint32_t nRows)
{
    j_decompress_ptr cinfo = &pDec->cinfo;
    if (setjmp(pDec->err.jb))
        return false;
    for (std::uint32_t i = 0; i < nRows; ++i) {
        JSAMPROW pRow = reinterpret_cast<JSAMPROW>(pFirst + static_cast<std::size_t>(i) * cinfo->output_width);
        if (jpeg_read_scanlines(cinfo, &pRow, 1) != 1)
            return false;
    }
    return true;
}

// Reads through EOI, so a file cut after its last scan fails too.
bool DXJpegEnd(DXJpegDecoder* pDec)
{
    if (setjmp(pDec->err.jb))
        return false;
    jpeg_finish_decompress(&pDec->cinfo);
    return true;
}

bool DXDecodeJpeg(const std::vector<std::uint8_t>& data, DXImage* pImage)
{
    DXJpegDecoder dec{};
    bool bOk = DXJpegBegin(&dec, data.data(), data.size());
    const std::uint32_t nWidth = bOk ? dec.cinfo.output_width : 0;
    const std::uint32_t nHeight = bOk ? dec.cinfo.output_height : 0;
    if (bOk) {
        pImage->aPixels.reserve(static_cast<std::size_t>(nWidth) * nHeight);
        for (std::uint32_t y = 0; bOk && y < nHeight; y += DX_ROWS_PER_STEP) {
            const std::uint32_t nRows = std::min(DX_ROWS_PER_STEP, nHeight - y);
            pImage->aPixels.resize(static_cast<std::size_t>(y + nRows) * nWidth);
            bOk = DXJpegReadRows(&dec, &pImage->aPixels[static_cast<std::size_t>(y) * nWidth], nRows);
        }
        bOk = bOk && DXJpegEnd(&dec);
    }
    if (dec.bCreated)
        jpeg_destroy_decompress(&dec.cinfo);
    if (!bOk)
        return false;
    pImage->nWidth = nWidth;
    pImage->nHeight = nHeight;
    pImage->eFormat = DXImageFileFormat::Jpeg;
    return true;
}

// -------------------------------------------------------------------- fitting

// One output coordinate's taps along one axis: source index of the first tap
// and normalised weights.
struct DXTaps {
    std::uint32_t nFirst;
    std::vector<float> aWeight;
};

// Tent filter from nSrc samples to nDst: its half-width is one source texel
// when magnifying (bilinear) and the scale ratio when minifying, so every
// source texel contributes. Taps beyond the edge are dropped and the rest
// renormalised, which keeps constant images constant up to the border.
std::vector<DXTaps> DXMakeTaps(std::uint32_t nSrc, std::uint32_t nDst)
{
    std::vector<DXTaps> aTaps(nDst);
    const double dScale = static_cast<double>(nSrc) / nDst;
    const double dRadius = std::max(1.0, dScale);
    for (std::uint32_t i = 0; i < nDst; ++i) {
        const double dCentre = (i + 0.5) * dScale - 0.5;
        const auto nLo = static_cast<std::int64_t>(std::max(0.0, std::floor(dCentre - dRadius) + 1));
        const auto nHi = static_cast<std::int64_t>(std::min<double>(nSrc - 1.0, std::ceil(dCentre + dRadius) - 1));
        DXTaps& taps = aTaps[i];
        taps.nFirst = static_cast<std::uint32_t>(std::min<std::int64_t>(nLo, nSrc - 1));
        double dSum = 0;
        for (std::int64_t t = nLo; t <= nHi; ++t) {
            const double w = std::max(0.0, 1.0 - std::fabs(static_cast<double>(t) - dCentre) / dRadius);
            taps.aWeight.push_back(static_cast<float>(w));
            dSum += w;
        }
        if (dSum <= 0) {  // cannot happen for a radius of at least one; be safe anyway
            taps.aWeight.assign(1, 1.0f);
            continue;
        }
        for (float& w : taps.aWeight)
            w = static_cast<float>(w / dSum);
    }
    return aTaps;
}

// Per texel: colour premultiplied by alpha, alpha, and the straight colour,
// which is kept for areas with no coverage at all (so a wholly transparent
// region keeps its colour for formats that ignore alpha).
struct DXAccum {
    float afPremul[3];
    float fAlpha;
    float afStraight[3];
};

void DXAdd(DXAccum* pSum, const DXAccum& src, float w)
{
    for (int c = 0; c < 3; ++c) {
        pSum->afPremul[c] += w * src.afPremul[c];
        pSum->afStraight[c] += w * src.afStraight[c];
    }
    pSum->fAlpha += w * src.fAlpha;
}

std::uint32_t DXToByte(float f)
{
    return static_cast<std::uint32_t>(std::clamp(std::lround(f), 0L, 255L));
}

}  // namespace

bool DXDecodeImageFile(const char* pszPath, DXImage* pImage)
{
    if (!pImage)
        return false;
    *pImage = DXImage{};
    if (!pszPath)
        return false;

    std::vector<std::uint8_t> data;
    if (!DXReadFileBounded(pszPath, &data))
        return false;

    static const std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool bOk = false;
    if (data.size() >= sizeof PNG_SIGNATURE && std::memcmp(data.data(), PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0)
        bOk = DXDecodePng(data, pImage);
    else if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        bOk = DXDecodeJpeg(data, pImage);
    if (!bOk)
        *pImage = DXImage{};
    return bOk;
}

void DXApplyColorKey(DXImage* pImage, std::uint32_t dwColorKey)
{
    if (!pImage || dwColorKey == 0)
        return;
    std::replace(pImage->aPixels.begin(), pImage->aPixels.end(), dwColorKey, std::uint32_t{0});
}

void DXFitImage(const DXImage& image, std::uint32_t nWidth, std::uint32_t nHeight, void* pDst, std::size_t nPitch)
{
    const std::uint32_t nSrcW = image.nWidth, nSrcH = image.nHeight;
    if (!pDst || nWidth == 0 || nHeight == 0 || nSrcW == 0 || nSrcH == 0 ||
        image.aPixels.size() != static_cast<std::size_t>(nSrcW) * nSrcH || nPitch < std::size_t{nWidth} * 4)
        return;
    auto* pOut = static_cast<std::uint8_t*>(pDst);

    if (nWidth == nSrcW && nHeight == nSrcH) {
        for (std::uint32_t y = 0; y < nHeight; ++y)
            std::memcpy(pOut + y * nPitch, &image.aPixels[static_cast<std::size_t>(y) * nSrcW], std::size_t{nWidth} * 4);
        return;
    }

    const std::vector<DXTaps> aTapsX = DXMakeTaps(nSrcW, nWidth);
    const std::vector<DXTaps> aTapsY = DXMakeTaps(nSrcH, nHeight);

    // Horizontal pass into nSrcH rows of nWidth accumulators.
    std::vector<DXAccum> aRow(static_cast<std::size_t>(nSrcH) * nWidth);
    for (std::uint32_t y = 0; y < nSrcH; ++y) {
        const std::uint32_t* pSrc = &image.aPixels[static_cast<std::size_t>(y) * nSrcW];
        for (std::uint32_t x = 0; x < nWidth; ++x) {
            const DXTaps& taps = aTapsX[x];
            DXAccum sum{};
            for (std::size_t k = 0; k < taps.aWeight.size(); ++k) {
                const std::uint32_t dw = pSrc[taps.nFirst + k];
                const float fA = static_cast<float>(dw >> 24) / 255.0f;
                DXAccum texel{};
                for (int c = 0; c < 3; ++c) {
                    const auto f = static_cast<float>((dw >> (16 - 8 * c)) & 0xFF);
                    texel.afStraight[c] = f;
                    texel.afPremul[c] = f * fA;
                }
                texel.fAlpha = static_cast<float>(dw >> 24);
                DXAdd(&sum, texel, taps.aWeight[k]);
            }
            aRow[static_cast<std::size_t>(y) * nWidth + x] = sum;
        }
    }

    // Vertical pass, then back to straight colour.
    for (std::uint32_t y = 0; y < nHeight; ++y) {
        const DXTaps& taps = aTapsY[y];
        auto* pLine = reinterpret_cast<std::uint32_t*>(pOut + y * nPitch);
        for (std::uint32_t x = 0; x < nWidth; ++x) {
            DXAccum sum{};
            for (std::size_t k = 0; k < taps.aWeight.size(); ++k)
                DXAdd(&sum, aRow[(taps.nFirst + k) * nWidth + x], taps.aWeight[k]);
            const std::uint32_t nA = DXToByte(sum.fAlpha);
            const float fCover = sum.fAlpha / 255.0f;
            std::uint32_t dw = nA << 24;
            for (int c = 0; c < 3; ++c) {
                const float f = fCover > 1e-6f ? sum.afPremul[c] / fCover : sum.afStraight[c];
                dw |= DXToByte(f) << (16 - 8 * c);
            }
            std::memcpy(pLine + x, &dw, 4);
        }
    }
}
