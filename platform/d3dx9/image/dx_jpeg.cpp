// JPEG decoding through libjpeg, a band of rows at a time, with what it may
// hold bounded.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "d9_limits.h"
#include "dx_decode.h"

namespace {

// libjpeg reports errors through error_exit, which longjmps here. Each step
// below is a plain function whose frame holds only trivially destructible
// values, and the longjmp lands in the frame of the step that called
// libjpeg, so no destructor is ever skipped.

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

// A band of rows; out of line, so that its calls into libjpeg (which gives
// only a few rows a call) stay plain calls where setjmp is emulated.
[[gnu::noinline]] void DXJpegScan(j_decompress_ptr cinfo, std::uint32_t* pRows, std::uint32_t nRows)
{
    for (std::uint32_t i = 0; i < nRows; ++i) {
        JSAMPROW pSamples = reinterpret_cast<JSAMPROW>(pRows + std::size_t{cinfo->output_width} * i);
        if (jpeg_read_scanlines(cinfo, &pSamples, 1) != 1)
            ERREXIT(cinfo, JERR_BAD_STATE);
    }
}

DXImageResult DXJpegReadRows(DXJpegDecoder* pDec, std::uint32_t* pRows, std::uint32_t nRows)
{
    if (setjmp(pDec->err.jb))
        return DXJpegFailure(pDec);
    DXJpegScan(&pDec->cinfo, pRows, nRows);
    return DXImageResult::Ok;
}

// Reads through EOI, so a file cut after its last scan fails too.
DXImageResult DXJpegEnd(DXJpegDecoder* pDec)
{
    if (setjmp(pDec->err.jb))
        return DXJpegFailure(pDec);
    jpeg_finish_decompress(&pDec->cinfo);
    return DXImageResult::Ok;
}

}  // namespace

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
        eResult = DXStreamRows(
            dec.cinfo.output_width, dec.cinfo.output_height, pSink,
            [&dec](std::uint32_t* pRows, std::uint32_t nRows) { return DXJpegReadRows(&dec, pRows, nRows); });
    if (eResult == DXImageResult::Ok)
        eResult = DXJpegEnd(&dec);
    if (dec.bCreated)
        jpeg_destroy_decompress(&dec.cinfo);
    return eResult;
}
