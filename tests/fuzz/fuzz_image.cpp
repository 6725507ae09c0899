// The picture decoder on any bytes, PNG or JPEG as the signature says: it must
// never read or write out of bounds, and a read it calls good must have
// delivered every row after exactly one start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dx_image.h"

namespace {

class CheckingSink final : public DXImageSink {
public:
    bool Start(const DXImageInfo& info) override
    {
        if (m_nStarts++ != 0 || info.nWidth == 0 || info.nHeight == 0)
            std::abort();
        m_info = info;
        return true;
    }
    void Row(std::uint32_t* pRow) override
    {
        if (m_nStarts != 1 || m_nRows++ >= m_info.nHeight)
            std::abort();
        // Every texel is read, so a short row shows.
        for (std::uint32_t x = 0; x < m_info.nWidth; ++x)
            m_dwMix ^= pRow[x];
    }
    bool Whole() const { return m_nStarts == 1 && m_nRows == m_info.nHeight; }

private:
    DXImageInfo m_info;
    std::uint32_t m_nStarts = 0, m_nRows = 0;
    std::uint32_t m_dwMix = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CheckingSink sink;
    if (DXReadImageMemory(pData, nSize, &sink) == DXImageResult::Ok && !sink.Whole())
        std::abort();
    return 0;
}
