// Files made and read at test time: raw bytes, PNG chunks and pictures, JPEG
// pictures, and the hostile pictures that once made loading take a gigabyte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when it cannot be read.
Bytes ReadBytes(const std::string& sPath);
bool WriteBytes(const std::string& sPath, const Bytes& data);

// An 8-bit RGBA PNG file of the texels (0xAARRGGBB, rows without padding).
bool WritePng(const std::string& sPath, int nWidth, int nHeight, const std::vector<std::uint32_t>& aTexels);

// A baseline JPEG of nWidth x nHeight whose pixel (x, y) is rgbAt(x, y) as
// 0x00RRGGBB, or, when bGrey, one grey channel taken from the low byte.
Bytes EncodeJpeg(std::uint32_t nWidth, std::uint32_t nHeight, bool bGrey,
                 const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& rgbAt, int nQuality = 90);

// How a JPEG is coded, for files of other kinds.
struct JpegLayout {
    enum class Colours { Rgb, Grey, Cmyk };  // CMYK as the inverse of the RGB, with no black
    Colours eColours = Colours::Rgb;
    bool bProgressive = false;
    int nRestartRows = 0;  // a restart marker every so many rows of blocks; 0: none
    int nSampling = 0;     // the first channel's sampling factor both ways; 0: the library's
    int nQuality = 90;
};
Bytes EncodeJpeg(std::uint32_t nWidth, std::uint32_t nHeight, const JpegLayout& layout,
                 const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& rgbAt);

void PutBE32(Bytes* pOut, std::uint32_t n);
// A PNG chunk: length, type, payload and the CRC of type and payload.
Bytes PngChunk(const char* pszType, const Bytes& payload);

// A complete, valid, non-interlaced PNG of any size whose filtered data is all
// zero bytes: black, and transparent where the colour type has alpha. Made in
// moments however large, and about a thousandth of its pixel data in size.
Bytes MakeBlankPng(std::uint32_t nWidth, std::uint32_t nHeight, std::uint8_t nDepth, std::uint8_t nColorType);

struct HostilePicture {
    const char* pszName;
    Bytes data;
    // The size of a whole, well-formed picture (every texel black); 0 x 0 for
    // a file that holds no picture.
    std::uint32_t nWidth, nHeight;
};

// Files that each made the picture loader take a gigabyte, or end the game
// under an address-space limit: a 74-byte interlaced PNG claiming 16384 x
// 16384, cut short; a valid 16000 x 16000 PNG of about 750 KB; 3 KB of a
// non-interlaced PNG claiming 16384 x 16384; a 3 KB JPEG claiming 16000 x
// 16000; a PNG whose text chunk claims a gigabyte.
std::vector<HostilePicture> HostilePictures();
