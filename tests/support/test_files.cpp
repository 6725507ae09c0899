// Files made and read at test time: raw bytes, PNG and JPEG pictures.
#include "test_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

Bytes ReadBytes(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& strPath, const Bytes& data)
{
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

bool WritePng(const std::string& strPath, int nWidth, int nHeight, const std::vector<std::uint32_t>& aTexels)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(nWidth);
    png.height = static_cast<png_uint_32>(nHeight);
    png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
    return png_image_write_to_file(&png, strPath.c_str(), 0, aTexels.data(), 0, nullptr) != 0;
}

Bytes EncodeJpeg(std::uint32_t nWidth, std::uint32_t nHeight, bool bGrey,
                 const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& rgbAt, int nQuality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* pOut = nullptr;
    unsigned long nOut = 0;
    jpeg_mem_dest(&cinfo, &pOut, &nOut);
    cinfo.image_width = nWidth;
    cinfo.image_height = nHeight;
    cinfo.input_components = bGrey ? 1 : 3;
    cinfo.in_color_space = bGrey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, nQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> aRow(std::size_t{nWidth} * static_cast<std::size_t>(cinfo.input_components));
    while (cinfo.next_scanline < nHeight) {
        const std::uint32_t y = cinfo.next_scanline;
        for (std::uint32_t x = 0; x < nWidth; x++) {
            const std::uint32_t rgb = rgbAt(x, y);
            if (bGrey) {
                aRow[x] = static_cast<JSAMPLE>(rgb);
            } else {
                aRow[std::size_t{x} * 3] = static_cast<JSAMPLE>(rgb >> 16);
                aRow[std::size_t{x} * 3 + 1] = static_cast<JSAMPLE>(rgb >> 8);
                aRow[std::size_t{x} * 3 + 2] = static_cast<JSAMPLE>(rgb);
            }
        }
        JSAMPROW pRow = aRow.data();
        jpeg_write_scanlines(&cinfo, &pRow, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(pOut, pOut + nOut);
    jpeg_destroy_compress(&cinfo);
    std::free(pOut);
    return out;
}
