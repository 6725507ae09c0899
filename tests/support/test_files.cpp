// Files made and read at test time: raw bytes, PNG chunks and pictures, JPEG
// pictures, and hostile pictures.
#include "test_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

Bytes ReadBytes(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& sPath, const Bytes& data)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

bool WritePng(const std::string& sPath, int nWidth, int nHeight, const std::vector<std::uint32_t>& aTexels)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(nWidth);
    png.height = static_cast<png_uint_32>(nHeight);
    png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
    return png_image_write_to_file(&png, sPath.c_str(), 0, aTexels.data(), 0, nullptr) != 0;
}

Bytes EncodeJpeg(std::uint32_t nWidth, std::uint32_t nHeight, bool bGrey,
                 const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& rgbAt, int nQuality)
{
    JpegLayout layout;
    layout.eColours = bGrey ? JpegLayout::Colours::Grey : JpegLayout::Colours::Rgb;
    layout.nQuality = nQuality;
    return EncodeJpeg(nWidth, nHeight, layout, rgbAt);
}

Bytes EncodeJpeg(std::uint32_t nWidth, std::uint32_t nHeight, const JpegLayout& layout,
                 const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& rgbAt)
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
    static const J_COLOR_SPACE s_aeSpaces[] = {JCS_RGB, JCS_GRAYSCALE, JCS_CMYK};
    static const int s_anComponents[] = {3, 1, 4};
    const auto nColours = static_cast<std::size_t>(layout.eColours);
    cinfo.input_components = s_anComponents[nColours];
    cinfo.in_color_space = s_aeSpaces[nColours];
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, layout.nQuality, TRUE);
    if (layout.nSampling > 0)
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = layout.nSampling;
    cinfo.restart_in_rows = layout.nRestartRows;
    if (layout.bProgressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const auto nComponents = static_cast<std::size_t>(cinfo.input_components);
    std::vector<JSAMPLE> aRow(std::size_t{nWidth} * nComponents);
    while (cinfo.next_scanline < nHeight) {
        const std::uint32_t y = cinfo.next_scanline;
        for (std::uint32_t x = 0; x < nWidth; x++) {
            const std::uint32_t dwRgb = rgbAt(x, y);
            JSAMPLE* pPixel = &aRow[x * nComponents];
            switch (layout.eColours) {
            case JpegLayout::Colours::Grey:
                pPixel[0] = static_cast<JSAMPLE>(dwRgb);
                break;
            case JpegLayout::Colours::Cmyk:  // no black: cyan, magenta and yellow alone
                pPixel[3] = 0;
                [[fallthrough]];
            case JpegLayout::Colours::Rgb:
                for (std::size_t c = 0; c < 3; c++) {
                    const auto by = static_cast<JSAMPLE>(dwRgb >> (16 - 8 * c));
                    pPixel[c] = layout.eColours == JpegLayout::Colours::Cmyk ? static_cast<JSAMPLE>(255 - by) : by;
                }
                break;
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

void PutBE32(Bytes* pOut, std::uint32_t n)
{
    for (int nShift = 24; nShift >= 0; nShift -= 8)
        pOut->push_back(static_cast<std::uint8_t>(n >> nShift));
}

Bytes PngChunk(const char* pszType, const Bytes& payload)
{
    Bytes chunk;
    PutBE32(&chunk, static_cast<std::uint32_t>(payload.size()));
    chunk.insert(chunk.end(), pszType, pszType + 4);
    chunk.insert(chunk.end(), payload.begin(), payload.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    PutBE32(&chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

namespace {

// Raw deflate of n zero bytes, ending on a byte boundary with the compressor's
// state flushed, so that copies of it may follow one another.
Bytes DeflateZeros(std::size_t n, bool bLast)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const Bytes zeros(n, 0);
    Bytes out(deflateBound(&z, static_cast<uLong>(n)) + 64);
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, bLast ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// A zlib stream of n zero bytes, from one compressed piece repeated.
Bytes ZlibZeros(std::uint64_t n)
{
    constexpr std::size_t PIECE = 1u << 20;
    const Bytes piece = DeflateZeros(PIECE, false);
    Bytes zlib = {0x78, 0xDA};
    for (std::uint64_t nDone = 0; nDone + PIECE <= n; nDone += PIECE)
        zlib.insert(zlib.end(), piece.begin(), piece.end());
    const Bytes tail = DeflateZeros(static_cast<std::size_t>(n % PIECE), true);
    zlib.insert(zlib.end(), tail.begin(), tail.end());
    // Adler-32 of zero bytes: the low sum stays 1, the high one counts them.
    PutBE32(&zlib, static_cast<std::uint32_t>(n % 65521) << 16 | 1);
    return zlib;
}

}  // namespace

Bytes MakeBlankPng(std::uint32_t nWidth, std::uint32_t nHeight, std::uint8_t nDepth, std::uint8_t nColorType)
{
    const int nChannels = nColorType == 2 ? 3 : nColorType == 4 ? 2 : nColorType == 6 ? 4 : 1;
    const std::uint64_t nRowBytes = 1 + (std::uint64_t{nWidth} * nChannels * nDepth + 7) / 8;
    Bytes ihdr;
    PutBE32(&ihdr, nWidth);
    PutBE32(&ihdr, nHeight);
    ihdr.insert(ihdr.end(), {nDepth, nColorType, 0, 0, 0});
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk :
         {PngChunk("IHDR", ihdr), PngChunk("IDAT", ZlibZeros(nRowBytes * nHeight)), PngChunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

std::vector<HostilePicture> HostilePictures()
{
    std::vector<HostilePicture> a;

    // The same start as a 16384 x 16384 RGBA file, marked interlaced.
    Bytes interlaced = MakeBlankPng(16384, 16384, 8, 6);
    interlaced[8 + 8 + 12] = 1;
    const Bytes ihdr(interlaced.begin() + 16, interlaced.begin() + 29);
    const Bytes fixed = PngChunk("IHDR", ihdr);
    std::copy(fixed.begin(), fixed.end(), interlaced.begin() + 8);
    interlaced.resize(74);
    a.push_back({"74-byte interlaced PNG claiming 16384 x 16384", interlaced, 0, 0});

    a.push_back({"valid 16000 x 16000 PNG", MakeBlankPng(16000, 16000, 8, 2), 16000, 16000});

    Bytes cut = MakeBlankPng(16384, 16384, 8, 6);
    cut.resize(3 * 1024);
    a.push_back({"3 KB of a PNG claiming 16384 x 16384", cut, 0, 0});

    // Noise keeps the scan about 3 KB; then the frame claims 16000 x 16000.
    std::uint32_t nState = 12345;
    Bytes jpeg = EncodeJpeg(48, 48, false, [&](std::uint32_t, std::uint32_t) {
        nState = nState * 1103515245u + 12345u;
        return nState >> 8;
    });
    for (std::size_t i = 2; i + 9 < jpeg.size(); i += 2 + (std::size_t{jpeg[i + 2]} << 8 | jpeg[i + 3])) {
        if (jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = jpeg[i + 7] = 16000 >> 8;
            jpeg[i + 6] = jpeg[i + 8] = 16000 & 0xFF;
            break;
        }
    }
    a.push_back({"3 KB JPEG claiming 16000 x 16000", jpeg, 0, 0});

    // Found by fuzzing: a text chunk's data was allocated, and cleared, at
    // the length it claims.
    const Bytes small = MakeBlankPng(16, 16, 8, 2);
    Bytes claim(small.begin(), small.begin() + 8 + 25);
    PutBE32(&claim, 1u << 30);
    claim.insert(claim.end(), {'i', 'T', 'X', 't', 'T', 0, 0, 0, 0});
    a.push_back({"PNG whose text chunk claims a gigabyte", claim, 0, 0});

    return a;
}
