// Bad input fails cleanly: not a regular file, not an image, cut short,
// damaged, or claiming a size beyond the limit.
//
// Files unreadable by their permissions are not covered: the tests run as
// root, which reads them anyway.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <tuple>

#include "dx_image.h"
#include "image_fixtures.h"

namespace {

// Decodes and checks the contract of a refusal: false and an empty image.
void ExpectRefused(const std::string& strPath, const std::string& strWhat)
{
    DXImage image;
    image.nWidth = image.nHeight = 9;
    image.aPixels.assign(81, 0xDEADBEEF);
    EXPECT_FALSE(DXDecodeImageFile(strPath.c_str(), &image)) << strWhat;
    EXPECT_EQ(image.nWidth, 0u) << strWhat;
    EXPECT_EQ(image.nHeight, 0u) << strWhat;
    EXPECT_TRUE(image.aPixels.empty()) << strWhat;
}

bool Decodes(const Bytes& data, const ScratchDir& dir, DXImage* pImage)
{
    const std::string strPath = dir.Path("probe");
    return WriteBytes(strPath, data) && DXDecodeImageFile(strPath.c_str(), pImage);
}

std::vector<std::uint32_t> Pattern(std::uint32_t nWidth, std::uint32_t nHeight)
{
    std::vector<std::uint32_t> aTexels(std::size_t{nWidth} * nHeight);
    for (std::size_t i = 0; i < aTexels.size(); ++i)
        aTexels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010305u);
    return aTexels;
}

Bytes WithFixedCrc(Bytes png, std::size_t nPayload)
{
    const std::uint32_t nLen = (std::uint32_t{png[nPayload - 8]} << 24) | (std::uint32_t{png[nPayload - 7]} << 16) |
                               (std::uint32_t{png[nPayload - 6]} << 8) | png[nPayload - 5];
    const uLong crc = crc32(0, &png[nPayload - 4], nLen + 4);
    for (int i = 0; i < 4; ++i)
        png[nPayload + nLen + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

void PutBE32At(Bytes* pData, std::size_t nAt, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        (*pData)[nAt + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
}

TEST(ImageBadInput, NotARegularFileOrNotAnImage)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.Ok());

    const std::string strFifo = dir.Path("fifo.png");
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    const std::string strEmpty = dir.Path("empty.png");
    ASSERT_TRUE(WriteBytes(strEmpty, {}));
    std::mt19937 rng(12345);
    Bytes random(4096);
    for (std::uint8_t& b : random)
        b = static_cast<std::uint8_t>(rng());
    const std::string strRandom = dir.Path("random.jpg");
    ASSERT_TRUE(WriteBytes(strRandom, random));
    const std::string strPngSig = dir.Path("signature.png");
    ASSERT_TRUE(WriteBytes(strPngSig, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    const std::string strJpegSoi = dir.Path("soi.jpg");
    ASSERT_TRUE(WriteBytes(strJpegSoi, {0xFF, 0xD8, 0xFF}));
    const std::string strText = dir.Path("text.png");
    ASSERT_TRUE(WriteBytes(strText, Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'}));
    // A valid start, then a sparse tail past the file-size bound.
    const std::string strHuge = dir.Path("huge.png");
    ASSERT_TRUE(WriteBytes(strHuge, MakeRgbaPng(2, 2, Pattern(2, 2))));
    ASSERT_EQ(truncate(strHuge.c_str(), (64 << 20) + 1), 0);

    const std::pair<std::string, const char*> aCases[] = {
        {dir.Path("missing.png"), "missing file"},
        {dir.Path(""), "directory"},
        {strFifo, "FIFO without a writer (must not block)"},
        {"/dev/zero", "endless character device"},
        {"/dev/null", "empty character device"},
        {strEmpty, "zero bytes"},
        {strRandom, "random bytes"},
        {strPngSig, "PNG signature alone"},
        {strJpegSoi, "JPEG start marker alone"},
        {strText, "text"},
        {strHuge, "larger than the file-size bound"},
    };
    for (const auto& [strPath, pszWhat] : aCases)
        ExpectRefused(strPath, pszWhat);

    DXImage image;
    EXPECT_FALSE(DXDecodeImageFile(nullptr, &image));
    EXPECT_FALSE(DXDecodeImageFile(strEmpty.c_str(), nullptr));
}

// Every proper prefix of each file fails: PNG through IEND's CRC, JPEG
// through EOI.
TEST(ImageBadInput, TruncationAtEveryOffset)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    std::vector<std::pair<std::string, Bytes>> aFiles = {{"rgba png", MakeRgbaPng(13, 9, Pattern(13, 9))}};
    if (HaveConvert()) {
        const std::pair<const char*, const char*> aJpegs[] = {
            {"baseline jpeg", ""}, {"progressive jpeg", "-interlace JPEG"}, {"grey jpeg", "-colorspace Gray"}};
        for (const auto& [pszName, pszOptions] : aJpegs) {
            const std::string strPath = dir.Path("source.jpg");
            ASSERT_TRUE(Convert("-size 24x17 gradient:red-blue " + std::string(pszOptions) + " " + strPath));
            aFiles.emplace_back(pszName, ReadBytes(strPath));
        }
        const std::string strPath = dir.Path("interlaced.png");
        ASSERT_TRUE(Convert("-size 19x11 gradient:red-blue -interlace PNG " + strPath));
        aFiles.emplace_back("interlaced png", ReadBytes(strPath));
    }
    for (const auto& [strName, data] : aFiles) {
        DXImage image;
        ASSERT_TRUE(Decodes(data, dir, &image)) << strName << " whole";
        for (std::size_t n = 0; n < data.size(); ++n) {
            const Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(Decodes(cut, dir, &image)) << strName << " cut to " << n << " of " << data.size();
        }
    }
    REQUIRE_FIXTURE(HaveConvert(), "ImageMagick's convert (JPEG and interlaced PNG cases)");
}

TEST(ImageBadInput, DamagedPng)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const Bytes good = MakeRgbaPng(8, 6, Pattern(8, 6));
    const std::size_t nIhdr = FindPngChunk(good, "IHDR"), nIdat = FindPngChunk(good, "IDAT"),
                      nText = FindPngChunk(good, "tEXt");
    ASSERT_TRUE(nIhdr && nIdat && nText);

    const std::pair<const char*, std::function<Bytes()>> aCases[] = {
        {"pixel data byte changed (CRC mismatch)", [&] { Bytes d = good; d[nIdat + 5] ^= 0x10; return d; }},
        {"text byte changed (ancillary CRC mismatch)", [&] { Bytes d = good; d[nText + 1] ^= 0x01; return d; }},
        {"compressed data damaged, CRC made to match",
         [&] { Bytes d = good; d[nIdat + 4] ^= 0xFF; d[nIdat + 5] ^= 0xFF; return WithFixedCrc(d, nIdat); }},
        {"20000 x 20000 claimed", [&] { Bytes d = good; PutBE32At(&d, nIhdr, 20000); PutBE32At(&d, nIhdr + 4, 20000);
                                         return WithFixedCrc(d, nIhdr); }},
        {"16385 wide claimed", [&] { Bytes d = good; PutBE32At(&d, nIhdr, 16385); return WithFixedCrc(d, nIhdr); }},
        {"16385 high claimed", [&] { Bytes d = good; PutBE32At(&d, nIhdr + 4, 16385); return WithFixedCrc(d, nIhdr); }},
        // Within the limit but with data for 8 x 6 only: must fail without
        // filling a gigabyte first.
        {"16384 x 16384 claimed", [&] { Bytes d = good; PutBE32At(&d, nIhdr, 16384); PutBE32At(&d, nIhdr + 4, 16384);
                                         return WithFixedCrc(d, nIhdr); }},
        {"bit depth 7", [&] { Bytes d = good; d[nIhdr + 8] = 7; return WithFixedCrc(d, nIhdr); }},
        {"zero width", [&] { Bytes d = good; PutBE32At(&d, nIhdr, 0); return WithFixedCrc(d, nIhdr); }},
    };
    for (const auto& [pszWhat, make] : aCases) {
        const std::string strPath = dir.Path("damaged.png");
        ASSERT_TRUE(WriteBytes(strPath, make()));
        ExpectRefused(strPath, pszWhat);
    }
}

// Complete, valid files either side of the limit, so the size check itself is
// what refuses them, not missing data.
TEST(ImageBadInput, SideLimitIs16384)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::vector<std::uint32_t> aTexels(16385, 0xFF204060);
    const std::tuple<std::uint32_t, std::uint32_t, bool> aCases[] = {
        {16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 16385, false}};
    for (const auto& [nW, nH, bAccepted] : aCases) {
        const std::string strPath = dir.Path("long.png");
        ASSERT_TRUE(WriteBytes(strPath, MakeRgbaPng(nW, nH, aTexels)));
        DXImage image;
        EXPECT_EQ(DXDecodeImageFile(strPath.c_str(), &image), bAccepted) << nW << " x " << nH;
    }
    for (const auto& [nW, nH, bAccepted] : aCases) {
        const std::string strPath = dir.Path("long.jpg");
        // ImageMagick refuses to make images wider than the limit.
        ASSERT_TRUE(WriteBytes(strPath, EncodeJpeg(nW, nH, true, [](std::uint32_t, std::uint32_t) { return 0x80u; })));
        DXImage image;
        EXPECT_EQ(DXDecodeImageFile(strPath.c_str(), &image), bAccepted) << "jpeg " << nW << " x " << nH;
    }
}

// With a CRC on every chunk, no single changed byte anywhere goes unnoticed.
TEST(ImageBadInput, EveryPngByteFlipIsRefused)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const Bytes good = MakeRgbaPng(5, 4, Pattern(5, 4));
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes d = good;
        d[i] ^= 0x20;
        DXImage image;
        EXPECT_FALSE(Decodes(d, dir, &image)) << "byte " << i << " of " << good.size();
    }
}

TEST(ImageBadInput, DamagedJpeg)
{
    REQUIRE_FIXTURE(HaveConvert(), "ImageMagick's convert");
    ScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string strSource = dir.Path("source.jpg");
    ASSERT_TRUE(Convert("-size 64x64 plasma:fractal -seed 7 -quality 90 " + strSource));
    const Bytes good = ReadBytes(strSource);
    const std::size_t nScan = FindJpegScan(good), nFrame = FindJpegFrameSize(good);
    ASSERT_TRUE(nScan && nFrame);
    ASSERT_GT(good.size(), nScan + 200);
    const std::size_t nMid = nScan + (good.size() - nScan) / 2;

    // libjpeg reports each of these as a warning and would go on with made-up
    // texels; every one must fail.
    const std::pair<const char*, std::function<Bytes()>> aCases[] = {
        {"restart marker inside the scan", [&] { Bytes d = good; d[nMid] = 0xFF; d[nMid + 1] = 0xD3; return d; }},
        {"run of one bits (no such Huffman code)",
         [&] { Bytes d = good;
               for (std::size_t i = 0; i < 16; i += 2) { d[nMid + i] = 0xFF; d[nMid + i + 1] = 0x00; }
               return d; }},
        {"scan cut short, end marker kept",
         [&] { Bytes d(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(nMid)); d.push_back(0xFF);
               d.push_back(0xD9); return d; }},
        {"end marker missing", [&] { return Bytes(good.begin(), good.end() - 2); }},
        {"20000 wide claimed", [&] { Bytes d = good; d[nFrame + 2] = 20000 >> 8; d[nFrame + 3] = 20000 & 0xFF; return d; }},
        {"16384 x 16384 claimed",
         [&] { Bytes d = good; d[nFrame] = d[nFrame + 2] = 0x40; d[nFrame + 1] = d[nFrame + 3] = 0; return d; }},
        {"zero height claimed", [&] { Bytes d = good; d[nFrame] = d[nFrame + 1] = 0; return d; }},
    };
    for (const auto& [pszWhat, make] : aCases) {
        const std::string strPath = dir.Path("damaged.jpg");
        ASSERT_TRUE(WriteBytes(strPath, make()));
        ExpectRefused(strPath, pszWhat);
    }
}

// JPEG has no checksum, so some flips (in a quantisation table, say) decode to
// other texels; whatever is accepted must still be a whole image.
TEST(ImageBadInput, JpegByteFlipsNeverBreakTheResult)
{
    REQUIRE_FIXTURE(HaveConvert(), "ImageMagick's convert");
    ScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string strSource = dir.Path("source.jpg");
    ASSERT_TRUE(Convert("-size 24x24 gradient:red-blue -interlace JPEG " + strSource));
    const Bytes good = ReadBytes(strSource);
    std::size_t nRefused = 0;
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes d = good;
        d[i] ^= 0xFF;
        DXImage image;
        if (Decodes(d, dir, &image)) {
            EXPECT_EQ(image.aPixels.size(), std::size_t{image.nWidth} * image.nHeight) << "byte " << i;
            EXPECT_GT(image.nWidth, 0u) << "byte " << i;
        } else {
            ++nRefused;
        }
    }
    EXPECT_GT(nRefused, good.size() / 4) << "damage should mostly be noticed";
}

}  // namespace
