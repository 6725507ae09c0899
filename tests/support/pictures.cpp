// Picture files read whole: PNG through libpng's simplified reader, JPEG
// through libjpeg with its error manager.
#include "pictures.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t without including them
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

bool LoadPng(const std::string& sPath, Image* pImage, std::string* psWhy, PictureFacts* pFacts)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, sPath.c_str())) {
        *psWhy = sPath + ": " + image.message;
        return false;
    }
    pFacts->bAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    pImage->width = static_cast<int>(image.width);
    pImage->height = static_cast<int>(image.height);
    pImage->argb.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, pImage->argb.data(), 0, nullptr)) {
        *psWhy = sPath + ": " + image.message;
        return false;  // the failed read has freed what it held
    }
    return true;
}

// libjpeg's own handler ends the process. Its frames are C's, which an
// exception must not cross: the handler jumps back to the read's setjmp.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char szMessage[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr pInfo)
{
    auto* pError = reinterpret_cast<JpegError*>(pInfo->err);
    pError->mgr.format_message(pInfo, pError->szMessage);
    std::longjmp(pError->jump, 1);
}

// Everything with a destructor stands before the setjmp, so that the jump
// from inside the library skips none; the rows go straight into the image.
bool LoadJpeg(const std::string& sPath, Image* pImage, std::string* psWhy, PictureFacts* pFacts)
{
    FILE* pFile = std::fopen(sPath.c_str(), "rb");
    if (pFile == nullptr) {
        *psWhy = sPath + ": cannot be opened";
        return false;
    }
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegErrorExit;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(pFile);
        *psWhy = sPath + ": " + error.szMessage;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, pFile);
    jpeg_read_header(&info, TRUE);
    pFacts->bProgressive = info.progressive_mode != 0;
    pFacts->bArithmetic = info.arith_code != 0;
    pFacts->nComponents = info.num_components;
    pFacts->nPrecision = info.data_precision;
    info.out_color_space = JCS_EXT_BGRX;  // little-endian 0x??RRGGBB words
    jpeg_start_decompress(&info);
    pImage->width = static_cast<int>(info.output_width);
    pImage->height = static_cast<int>(info.output_height);
    pImage->argb.assign(static_cast<std::size_t>(pImage->width) * pImage->height, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW pRow = reinterpret_cast<JSAMPROW>(&pImage->argb[std::size_t{info.output_scanline} * pImage->width]);
        jpeg_read_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(pFile);
    for (std::uint32_t& dw : pImage->argb)
        dw |= 0xFF000000u;
    return true;
}

}  // namespace

bool LoadPicture(const std::string& sPath, Image* pImage, std::string* psWhy, PictureFacts* pFacts)
{
    PictureFacts facts;
    const bool bPng = sPath.size() > 4 && sPath.compare(sPath.size() - 4, 4, ".png") == 0;
    const bool bRead = bPng ? LoadPng(sPath, pImage, psWhy, &facts) : LoadJpeg(sPath, pImage, psWhy, &facts);
    if (pFacts != nullptr)
        *pFacts = facts;
    return bRead;
}
