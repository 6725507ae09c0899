// The PNG conformance suite: every valid file decodes to its reference texels,
// every deliberately broken one is refused.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dx_image.h"
#include "image_fixtures.h"

namespace {

namespace fs = std::filesystem;

const fs::path SUITE_DIR = BW_PNGSUITE_DIR;

// The reference files are one flat JSON array of integers.
std::optional<std::vector<int>> ReadFlatJsonArray(const fs::path& path)
{
    const Bytes text = ReadBytes(path.string());
    std::vector<int> aValues;
    bool bOpen = false, bInNumber = false;
    int nValue = 0;
    for (const std::uint8_t ch : text) {
        if (ch >= '0' && ch <= '9') {
            if (!bOpen)
                return std::nullopt;
            nValue = (bInNumber ? nValue * 10 : 0) + (ch - '0');
            bInNumber = true;
            continue;
        }
        if (bInNumber)
            aValues.push_back(nValue);
        bInNumber = false;
        if (ch == '[')
            bOpen = true;
        else if (ch == ']')
            return aValues;
        else if (ch != ',' && ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t')
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<fs::path> SuiteFiles(bool bBroken)
{
    std::vector<fs::path> aFiles;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(SUITE_DIR / "png", ec))
        if (entry.path().extension() == ".png" && (entry.path().filename().string()[0] == 'x') == bBroken)
            aFiles.push_back(entry.path());
    std::sort(aFiles.begin(), aFiles.end());
    return aFiles;
}

TEST(PngSuite, ValidFilesMatchTheirReferenceTexels)
{
    const std::vector<fs::path> aFiles = SuiteFiles(false);
    ASSERT_GT(aFiles.size(), 100u);

    for (const fs::path& path : aFiles) {
        SCOPED_TRACE(path.filename().string());
        const std::string sStem = path.stem().string();
        // 16-bit files: the 8-bit reduction where one is given, else the
        // 16-bit values reduced here; either may round the other way.
        const bool b16 = sStem.ends_with("16");
        fs::path ref = SUITE_DIR / "json" / (sStem + "_to8.json");
        const bool bReduce = b16 && !fs::exists(ref);
        if (!b16 || bReduce)
            ref = SUITE_DIR / "json" / (sStem + ".json");
        const int nTolerance = b16 ? 1 : 0;
        std::optional<std::vector<int>> aRef = ReadFlatJsonArray(ref);
        ASSERT_TRUE(aRef.has_value()) << "unreadable reference " << ref;
        if (bReduce)
            for (int& n : *aRef)
                n = (n * 255 + 32767) / 65535;

        Picture image;
        ASSERT_TRUE(ReadPicture(path.string(), &image));
        EXPECT_EQ(image.eFormat, DXImageFileFormat::Png);
        ASSERT_EQ(image.argb.size(), static_cast<std::size_t>(image.width) * image.height);
        ASSERT_EQ(aRef->size(), image.argb.size() * 4) << image.width << " x " << image.height;

        // Report the first mismatching texel only; one bad file must not flood the log.
        for (std::size_t i = 0; i < image.argb.size(); ++i) {
            const std::uint32_t dw = image.argb[i];
            const int anGot[4] = {int(dw >> 16 & 0xFF), int(dw >> 8 & 0xFF), int(dw & 0xFF), int(dw >> 24)};
            bool bSame = true;
            for (int c = 0; c < 4; ++c)
                bSame = bSame && std::abs(anGot[c] - (*aRef)[i * 4 + c]) <= nTolerance;
            if (!bSame) {
                ADD_FAILURE() << "texel " << i % image.width << "," << i / image.width << ": got RGBA " << anGot[0]
                              << " " << anGot[1] << " " << anGot[2] << " " << anGot[3] << ", want "
                              << (*aRef)[i * 4] << " " << (*aRef)[i * 4 + 1] << " " << (*aRef)[i * 4 + 2] << " "
                              << (*aRef)[i * 4 + 3];
                break;
            }
        }
    }
}

TEST(PngSuite, BrokenFilesAreRefused)
{
    const std::vector<fs::path> aFiles = SuiteFiles(true);
    ASSERT_FALSE(aFiles.empty());
    for (const fs::path& path : aFiles) {
        Picture image;
        EXPECT_FALSE(ReadPicture(path.string(), &image)) << path.filename();
    }
}

}  // namespace
