// Small image files made at test time: ImageMagick, a PNG
// writer with correct (or deliberately wrong) chunk CRCs, and pictures read
// whole.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "skip.h"
#include "test_files.h"

#include "dx_image.h"
#include "image.h"

inline std::ostream& operator<<(std::ostream& out, DXImageResult eResult)
{
    static const char* const s_apszNames[] = {"Ok", "InvalidData", "OutOfMemory", "Stopped"};
    return out << s_apszNames[static_cast<int>(eResult)];
}

// A picture as the reader delivered it, with what it said at the start and
// how often it called.
struct Picture : Image {
    DXImageFileFormat eFormat = DXImageFileFormat::Png;
    bool bAlpha = false;
    int nStarts = 0, nRows = 0;
};

class PictureSink final : public DXImageSink {
public:
    explicit PictureSink(Picture* pPicture) : m_pPicture(pPicture) {}
    bool Start(const DXImageInfo& info) override
    {
        m_pPicture->width = static_cast<int>(info.nWidth);
        m_pPicture->height = static_cast<int>(info.nHeight);
        m_pPicture->eFormat = info.eFormat;
        m_pPicture->bAlpha = info.bAlpha;
        m_pPicture->nStarts++;
        return true;
    }
    void Row(std::uint32_t* pRow) override
    {
        m_pPicture->nRows++;
        m_pPicture->argb.insert(m_pPicture->argb.end(), pRow, pRow + m_pPicture->width);
    }

private:
    Picture* m_pPicture;
};

// Reads a whole picture. True when the read succeeded, and then the reader
// must have started once and delivered every row.
inline bool ReadPicture(const std::string& sPath, Picture* pPicture, DXImageResult* peResult = nullptr)
{
    *pPicture = Picture{};
    PictureSink sink(pPicture);
    const DXImageResult eResult = DXReadImageFile(sPath.c_str(), &sink);
    if (peResult)
        *peResult = eResult;
    if (eResult != DXImageResult::Ok)
        return false;
    EXPECT_EQ(pPicture->nStarts, 1) << sPath;
    EXPECT_EQ(pPicture->nRows, pPicture->height) << sPath;
    return true;
}

inline bool HaveConvert()
{
    return std::filesystem::exists(BW_CONVERT_PATH);
}

// Runs ImageMagick's convert; the arguments are ours and contain no quotes.
inline bool Convert(const std::string& sArgs)
{
    const std::string sCmd = std::string("'") + BW_CONVERT_PATH + "' " + sArgs + " 2>/dev/null";
    return std::system(sCmd.c_str()) == 0;
}

// An 8-bit RGBA PNG of the given texels (0xAARRGGBB), with a text chunk after
// the pixels; nClaimW/nClaimH, when non-zero, replace the size in IHDR.
inline Bytes MakeRgbaPng(std::uint32_t nWidth, std::uint32_t nHeight, const std::vector<std::uint32_t>& aTexels,
                         std::uint32_t nClaimW = 0, std::uint32_t nClaimH = 0)
{
    Bytes raw;
    for (std::uint32_t y = 0; y < nHeight; ++y) {
        raw.push_back(0);  // filter: none
        for (std::uint32_t x = 0; x < nWidth; ++x) {
            const std::uint32_t dw = aTexels[y * nWidth + x];
            raw.insert(raw.end(), {static_cast<std::uint8_t>(dw >> 16), static_cast<std::uint8_t>(dw >> 8),
                                   static_cast<std::uint8_t>(dw), static_cast<std::uint8_t>(dw >> 24)});
        }
    }
    uLongf nPacked = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(nPacked);
    compress2(packed.data(), &nPacked, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(nPacked);

    Bytes ihdr;
    PutBE32(&ihdr, nClaimW ? nClaimW : nWidth);
    PutBE32(&ihdr, nClaimH ? nClaimH : nHeight);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, adaptive, not interlaced

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk : {PngChunk("IHDR", ihdr), PngChunk("IDAT", packed),
                               PngChunk("tEXt", Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}),
                               PngChunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

// Offset of a chunk's payload in a PNG, or 0 when absent.
inline std::size_t FindPngChunk(const Bytes& png, const char* pszType)
{
    for (std::size_t i = 8; i + 8 <= png.size();) {
        const std::uint32_t n = (std::uint32_t{png[i]} << 24) | (std::uint32_t{png[i + 1]} << 16) |
                                (std::uint32_t{png[i + 2]} << 8) | png[i + 3];
        if (std::memcmp(&png[i + 4], pszType, 4) == 0)
            return i + 8;
        i += 12 + std::size_t{n};
    }
    return 0;
}

// Offset of the first byte of entropy-coded data (after the SOS segment).
inline std::size_t FindJpegScan(const Bytes& jpeg)
{
    for (std::size_t i = 2; i + 4 <= jpeg.size();) {
        if (jpeg[i] != 0xFF)
            return 0;
        const std::size_t nLen = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
        if (jpeg[i + 1] == 0xDA)
            return i + 2 + nLen;
        i += 2 + nLen;
    }
    return 0;
}

// Offset of the SOF segment's height field.
inline std::size_t FindJpegFrameSize(const Bytes& jpeg)
{
    for (std::size_t i = 2; i + 4 <= jpeg.size();) {
        if (jpeg[i] != 0xFF)
            return 0;
        const std::uint8_t nMarker = jpeg[i + 1];
        if (nMarker == 0xC0 || nMarker == 0xC1 || nMarker == 0xC2)
            return i + 5;
        i += 2 + ((std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3]);
    }
    return 0;
}
