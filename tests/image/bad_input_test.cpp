// Bad input fails cleanly: not a regular file, not an image, changed while
// read, cut short, damaged, or claiming a size beyond the limit.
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

void ExpectRefused(const std::string& sPath, const std::string& sWhat,
                   DXImageResult eWant = DXImageResult::InvalidData)
{
    Picture image;
    DXImageResult eResult = DXImageResult::Ok;
    EXPECT_FALSE(ReadPicture(sPath, &image, &eResult)) << sWhat;
    EXPECT_EQ(eResult, eWant) << sWhat;
}

bool Decodes(const Bytes& data, const ScratchDir& dir, Picture* pImage)
{
    const std::string sPath = dir.Path("probe");
    return WriteBytes(sPath, data) && ReadPicture(sPath, pImage);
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

// Runs an action when the first row arrives, while the file is still being read.
class MidReadSink final : public DXImageSink {
public:
    MidReadSink(Picture* pPicture, std::function<void()> duringRead)
        : m_sink(pPicture), m_duringRead(std::move(duringRead))
    {
    }
    bool Start(const DXImageInfo& info) override { return m_sink.Start(info); }
    void Row(std::uint32_t* pRow) override
    {
        if (m_duringRead) {
            m_duringRead();
            m_duringRead = nullptr;
        }
        m_sink.Row(pRow);
    }

private:
    PictureSink m_sink;
    std::function<void()> m_duringRead;
};

// Things that are not a picture file, or stop being one while read: each is
// refused, and none may block (the test's timeout would end a read that did).
TEST(ImageBadInput, HostileFiles)
{
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());

    std::mt19937 rng(12345);
    auto noise = [&](std::uint32_t nWidth, std::uint32_t nHeight) {
        std::vector<std::uint32_t> a(std::size_t{nWidth} * nHeight);
        for (std::uint32_t& dw : a)
            dw = static_cast<std::uint32_t>(rng());
        return a;
    };
    Bytes random(4096);
    for (std::uint8_t& by : random)
        by = static_cast<std::uint8_t>(rng());
    // Incompressible, so the file is several times the reader's buffer and
    // most of it is still unread when the first row arrives.
    const std::vector<std::uint32_t> aBig = noise(300, 300);
    const Bytes big = MakeRgbaPng(300, 300, aBig), other = MakeRgbaPng(300, 300, noise(300, 300));
    ASSERT_GT(big.size(), 4u << 16);

    auto file = [&](const char* pszName, const Bytes& data) {
        const std::string sPath = dir.Path(pszName);
        EXPECT_TRUE(WriteBytes(sPath, data));
        return sPath;
    };
    auto link = [&](const char* pszName, const char* pszTarget) {
        const std::string sPath = dir.Path(pszName);
        EXPECT_EQ(symlink(pszTarget, sPath.c_str()), 0);
        return sPath;
    };
    // A valid start, then a sparse tail to the given size.
    auto sparse = [&](const char* pszName, off_t nSize) {
        const std::string sPath = file(pszName, MakeRgbaPng(2, 2, Pattern(2, 2)));
        EXPECT_EQ(truncate(sPath.c_str(), nSize), 0);
        return sPath;
    };
    const std::string sFifo = dir.Path("fifo.png");
    ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
    // A FIFO whose writer holds it open with a whole picture waiting in it.
    const std::string sFedFifo = dir.Path("fed-fifo.png");
    ASSERT_EQ(mkfifo(sFedFifo.c_str(), 0600), 0);
    const int fdWriter = open(sFedFifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fdWriter, 0);
    const Bytes small = MakeRgbaPng(2, 2, Pattern(2, 2));
    ASSERT_EQ(write(fdWriter, small.data(), small.size()), static_cast<ssize_t>(small.size()));

    const std::string sBig = file("big.png", big);
    const std::string sOther = file("other.png", other);
    auto reset = [&] { EXPECT_TRUE(WriteBytes(sBig, big)); };

    struct Case {
        const char* pszWhat;
        std::string sPath;
        std::function<void()> duringRead;
        DXImageResult eWant;
    };
    const Case aCases[] = {
        {"missing file", dir.Path("missing.png"), nullptr, DXImageResult::InvalidData},
        {"directory", dir.Path(""), nullptr, DXImageResult::InvalidData},
        {"FIFO without a writer", sFifo, nullptr, DXImageResult::InvalidData},
        {"FIFO with a writer and a picture in it", sFedFifo, nullptr, DXImageResult::InvalidData},
        {"symbolic link to /dev/zero", link("zero.png", "/dev/zero"), nullptr, DXImageResult::InvalidData},
        {"symbolic link to /dev/urandom", link("urandom.jpg", "/dev/urandom"), nullptr, DXImageResult::InvalidData},
        {"/dev/null", "/dev/null", nullptr, DXImageResult::InvalidData},
        {"zero bytes", file("empty.png", {}), nullptr, DXImageResult::InvalidData},
        {"random bytes", file("random.jpg", random), nullptr, DXImageResult::InvalidData},
        {"PNG signature alone", file("signature.png", Bytes(small.begin(), small.begin() + 8)), nullptr,
         DXImageResult::InvalidData},
        {"JPEG start marker alone", file("soi.jpg", {0xFF, 0xD8, 0xFF}), nullptr, DXImageResult::InvalidData},
        {"text", file("text.png", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'}),
         nullptr, DXImageResult::InvalidData},
        {"one byte past the 64 MiB file bound, sparse", sparse("huge.png", (64 << 20) + 1), nullptr,
         DXImageResult::InvalidData},
        {"10 GB sparse file", sparse("ten-gigabytes.png", off_t{10} << 30), nullptr, DXImageResult::InvalidData},
        {"truncated while read", sBig, [&] { EXPECT_EQ(truncate(sBig.c_str(), 100000), 0); },
         DXImageResult::InvalidData},
        {"emptied while read", sBig, [&] { EXPECT_EQ(truncate(sBig.c_str(), 0), 0); }, DXImageResult::InvalidData},
        {"overwritten in place while read", sBig, [&] { EXPECT_TRUE(WriteBytes(sBig, other)); },
         DXImageResult::InvalidData},
        // The open file is still the one that was there: it is read whole.
        {"replaced by a rename while read", sBig,
         [&] { EXPECT_EQ(std::rename(sOther.c_str(), sBig.c_str()), 0); }, DXImageResult::Ok},
    };
    for (const Case& c : aCases) {
        reset();
        Picture image;
        MidReadSink sink(&image, c.duringRead);
        EXPECT_EQ(DXReadImageFile(c.sPath.c_str(), &sink), c.eWant) << c.pszWhat;
        if (c.eWant == DXImageResult::Ok) {
            EXPECT_EQ(image.argb, aBig) << c.pszWhat << ": the picture as it was when opened";
        }
    }
    close(fdWriter);

    Picture image;
    PictureSink sink(&image);
    EXPECT_EQ(DXReadImageFile(nullptr, &sink), DXImageResult::InvalidData);
    EXPECT_EQ(DXReadImageFile(sBig.c_str(), nullptr), DXImageResult::InvalidData);
    EXPECT_EQ(DXReadImageMemory(nullptr, 0, &sink), DXImageResult::InvalidData);
    EXPECT_EQ(image.nStarts, 0u);
}

// Every proper prefix of each file fails: PNG through IEND's CRC, JPEG
// through EOI.
TEST(ImageBadInput, TruncationAtEveryOffset)
{
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());
    std::vector<std::pair<std::string, Bytes>> aFiles = {{"rgba png", MakeRgbaPng(13, 9, Pattern(13, 9))}};
    if (HaveConvert()) {
        const std::pair<const char*, const char*> aJpegs[] = {
            {"baseline jpeg", ""}, {"progressive jpeg", "-interlace JPEG"}, {"grey jpeg", "-colorspace Gray"}};
        for (const auto& [pszName, pszOptions] : aJpegs) {
            const std::string sPath = dir.Path("source.jpg");
            ASSERT_TRUE(Convert("-size 24x17 gradient:red-blue " + std::string(pszOptions) + " " + sPath));
            aFiles.emplace_back(pszName, ReadBytes(sPath));
        }
        const std::string sPath = dir.Path("interlaced.png");
        ASSERT_TRUE(Convert("-size 19x11 gradient:red-blue -interlace PNG " + sPath));
        aFiles.emplace_back("interlaced png", ReadBytes(sPath));
    }
    for (const auto& [sName, data] : aFiles) {
        Picture image;
        ASSERT_TRUE(Decodes(data, dir, &image)) << sName << " whole";
        for (std::size_t n = 0; n < data.size(); ++n) {
            const Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(Decodes(cut, dir, &image)) << sName << " cut to " << n << " of " << data.size();
        }
    }
    REQUIRE_FIXTURE(HaveConvert(), "ImageMagick's convert (JPEG and interlaced PNG cases)");
}

TEST(ImageBadInput, DamagedPng)
{
    ScratchDir dir("image");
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
        const std::string sPath = dir.Path("damaged.png");
        ASSERT_TRUE(WriteBytes(sPath, make()));
        ExpectRefused(sPath, pszWhat);
    }
}

// Complete, valid files either side of the limit, so the size check itself is
// what refuses them, not missing data.
TEST(ImageBadInput, SideLimitIs16384)
{
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());
    const std::vector<std::uint32_t> aTexels(16385, 0xFF204060);
    const std::tuple<std::uint32_t, std::uint32_t, bool> aCases[] = {
        {16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 16385, false}};
    for (const auto& [nW, nH, bAccepted] : aCases) {
        const std::string sPath = dir.Path("long.png");
        ASSERT_TRUE(WriteBytes(sPath, MakeRgbaPng(nW, nH, aTexels)));
        Picture image;
        EXPECT_EQ(ReadPicture(sPath, &image), bAccepted) << nW << " x " << nH;
    }
    for (const auto& [nW, nH, bAccepted] : aCases) {
        const std::string sPath = dir.Path("long.jpg");
        // ImageMagick refuses to make images wider than the limit.
        ASSERT_TRUE(WriteBytes(sPath, EncodeJpeg(nW, nH, true, [](std::uint32_t, std::uint32_t) { return 0x80u; })));
        Picture image;
        EXPECT_EQ(ReadPicture(sPath, &image), bAccepted) << "jpeg " << nW << " x " << nH;
    }
}

// With a CRC on every chunk, no single changed byte anywhere goes unnoticed.
TEST(ImageBadInput, EveryPngByteFlipIsRefused)
{
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());
    const Bytes good = MakeRgbaPng(5, 4, Pattern(5, 4));
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes d = good;
        d[i] ^= 0x20;
        Picture image;
        EXPECT_FALSE(Decodes(d, dir, &image)) << "byte " << i << " of " << good.size();
    }
}

TEST(ImageBadInput, DamagedJpeg)
{
    REQUIRE_FIXTURE(HaveConvert(), "ImageMagick's convert");
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());
    const std::string sSource = dir.Path("source.jpg");
    ASSERT_TRUE(Convert("-size 64x64 plasma:fractal -seed 7 -quality 90 " + sSource));
    const Bytes good = ReadBytes(sSource);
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
        const std::string sPath = dir.Path("damaged.jpg");
        ASSERT_TRUE(WriteBytes(sPath, make()));
        ExpectRefused(sPath, pszWhat);
    }
}

// JPEG has no checksum, so some flips (in a quantisation table, say) decode to
// other texels; whatever is accepted must still be a whole image.
TEST(ImageBadInput, JpegByteFlipsNeverBreakTheResult)
{
    REQUIRE_FIXTURE(HaveConvert(), "ImageMagick's convert");
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());
    const std::string sSource = dir.Path("source.jpg");
    ASSERT_TRUE(Convert("-size 24x24 gradient:red-blue -interlace JPEG " + sSource));
    const Bytes good = ReadBytes(sSource);
    std::size_t nRefused = 0;
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes d = good;
        d[i] ^= 0xFF;
        Picture image;
        if (Decodes(d, dir, &image)) {
            EXPECT_EQ(image.argb.size(), static_cast<std::size_t>(image.width) * image.height) << "byte " << i;
            EXPECT_GT(image.width, 0) << "byte " << i;
        } else {
            ++nRefused;
        }
    }
    EXPECT_GT(nRefused, good.size() / 4) << "damage should mostly be noticed";
}

}  // namespace
