// Image files for textures: PNG and JPEG decoded row by row, colour key, and
// fitting to a size as the rows stream past, so that memory stays bounded
// whatever size a file claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class DXImageFileFormat { Png, Jpeg };

enum class DXImageResult {
    Ok,
    // Not a PNG or JPEG, damaged, cut short, a side beyond 16384, or a header
    // claiming more pixels than the file's bytes can encode.
    InvalidData,
    // An allocation failed, or the picture would need more held memory than
    // the reader allows (interlaced PNGs and progressive JPEGs are held whole).
    OutOfMemory,
    // The sink declined the picture when told its header.
    Stopped,
};

struct DXImageInfo {
    std::uint32_t nWidth = 0, nHeight = 0;
    DXImageFileFormat eFormat = DXImageFileFormat::Png;
    bool bAlpha = false;  // the file stores transparency: an alpha channel or a tRNS chunk
};

// Receives a picture: its header, then each row once, top to bottom, as
// A8R8G8B8 texels (0xAARRGGBB). A file's damage may be found after some of its
// rows have arrived; only the read's result says whether the picture is whole.
class DXImageSink {
public:
    // False declines the picture and ends the read with Stopped.
    virtual bool Start(const DXImageInfo& info) = 0;
    // nWidth texels, which the sink may change in place.
    virtual void Row(std::uint32_t* pRow) = 0;

protected:
    ~DXImageSink() = default;
};

// Reads a PNG or a JPEG, told apart by its signature, not its name. Only
// regular files of at most 64 MiB are read, and only the size they had when
// opened; they are read as they are decoded, never whole.
DXImageResult DXReadImageFile(const char* pszPath, DXImageSink* pSink);
DXImageResult DXReadImageMemory(const std::uint8_t* pData, std::size_t nSize, DXImageSink* pSink);

// Replaces every texel equal to dwColorKey (alpha included) with 0x00000000.
// A key of 0 means none.
void DXApplyColorKey(std::uint32_t* pTexels, std::size_t nCount, std::uint32_t dwColorKey);

// Fits a picture to another size as its rows arrive: an exact copy when the
// sizes agree, otherwise a separable tent filter, premultiplied by alpha so
// that transparent texels lend no colour. Each output row is written as soon
// as the last source row it depends on has arrived; only a few rows of
// intermediate sums are held, whichever way each axis is scaled.
class DXFitter {
public:
    // pDst: nDstHeight rows of nPitch bytes, texels as A8R8G8B8. InvalidData
    // for unusable arguments, OutOfMemory when the buffers cannot be had.
    DXImageResult Init(std::uint32_t nSrcWidth, std::uint32_t nSrcHeight, std::uint32_t nDstWidth,
                       std::uint32_t nDstHeight, void* pDst, std::size_t nPitch);
    // The next source row, nSrcWidth texels. Rows beyond nSrcHeight are ignored.
    void AddRow(const std::uint32_t* pRow);

    // One source texel's contribution: colour premultiplied by alpha, alpha,
    // and the straight colour, kept for areas with no coverage at all (so a
    // wholly transparent region keeps its colour for formats that ignore
    // alpha). Eight floats, so that sums vectorise.
    struct Sum {
        float af[8];
    };

private:
    // One output coordinate's taps along one axis: the first source index and
    // where its nCount weights start in the axis's weight list.
    struct Taps {
        std::uint32_t nFirst, nCount;
        std::size_t nWeights;
    };
    struct Axis {
        std::vector<Taps> aTaps;
        std::vector<float> aWeights;
    };
    static void MakeAxis(std::uint32_t nSrc, std::uint32_t nDst, Axis* pAxis);
    void FilterRow(const std::uint32_t* pRow, Sum* pOut);
    void Emit(std::uint32_t y, const Sum* pSums);

    std::uint32_t m_nSrcWidth = 0, m_nSrcHeight = 0, m_nDstWidth = 0, m_nDstHeight = 0;
    std::uint8_t* m_pDst = nullptr;
    std::size_t m_nPitch = 0;
    bool m_bCopy = false;
    // Vertically, either the last few filtered source rows are kept and each
    // output row gathers from them (when output rows need few source rows), or
    // each source row is scattered into the few output rows it touches
    // (when shrinking a lot). Either holds m_nSlots rows of m_nDstWidth sums.
    bool m_bScatter = false;
    std::uint32_t m_nSlots = 0;
    Axis m_x, m_y;
    std::vector<Sum> m_aTexels;  // one source row, converted
    std::vector<Sum> m_aRow;     // one source row, filtered horizontally (scatter)
    std::vector<Sum> m_aSlots;
    std::uint32_t m_nNextSrc = 0, m_nNextDst = 0;
};
