// Image files for textures: the file or block read, and its decoder chosen by
// its signature.
#include "dx_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "dx_decode.h"
#include "dx_image_source.h"

namespace {

constexpr std::uint64_t DX_MAX_FILE_BYTES = 64u << 20;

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
