// Decoding good files made at test time: JPEG kinds, and the format told by
// content rather than by name.
#include <filesystem>
#include <string>

#include "dx_image.h"
#include "image_fixtures.h"

namespace {

int Channel(std::uint32_t dw, int nShift) { return static_cast<int>(dw >> nShift & 0xFF); }

struct JpegCase {
    const char* pszName;
    const char* pszOptions;
    bool bGrey;
};

void PrintTo(const JpegCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class JpegKinds : public testing::TestWithParam<JpegCase> {};

// Left half red-ish, right half blue-ish: a swapped channel order or a lost
// half shows at once, and flat areas survive lossy coding within a few steps.
TEST_P(JpegKinds, DecodeToTheirColoursAtTheirSize)
{
    REQUIRE_FIXTURE(HaveConvert(), "ImageMagick's convert");
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());
    const JpegCase& c = GetParam();
    const std::string sPath = dir.Path(std::string(c.pszName) + ".jpg");
    ASSERT_TRUE(Convert("-size 32x40 xc:#C83C28 -size 32x40 xc:#283CC8 +append " + std::string(c.pszOptions) +
                        " -quality 95 " + sPath));

    Picture image;
    ASSERT_TRUE(ReadPicture(sPath, &image));
    EXPECT_EQ(image.eFormat, DXImageFileFormat::Jpeg);
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 40);
    ASSERT_EQ(image.argb.size(), 64u * 40u);

    for (std::uint32_t dw : image.argb)
        ASSERT_EQ(dw >> 24, 0xFFu) << "JPEG texels are opaque";
    const std::uint32_t dwLeft = image.argb[20 * 64 + 8], dwRight = image.argb[20 * 64 + 56];
    if (c.bGrey) {
        for (std::uint32_t dw : {dwLeft, dwRight}) {
            EXPECT_EQ(Channel(dw, 16), Channel(dw, 8));
            EXPECT_EQ(Channel(dw, 8), Channel(dw, 0));
        }
        EXPECT_GT(Channel(dwLeft, 0), Channel(dwRight, 0) + 10) << "red is lighter than blue in grey";
    } else {
        const int anWant[2][3] = {{0xC8, 0x3C, 0x28}, {0x28, 0x3C, 0xC8}};
        const std::uint32_t adw[2] = {dwLeft, dwRight};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(Channel(adw[i], 16 - 8 * k), anWant[i][k], 6) << "side " << i << " channel " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Image, JpegKinds,
                         testing::Values(JpegCase{"baseline", "", false},
                                         JpegCase{"progressive", "-interlace JPEG", false},
                                         JpegCase{"subsampled", "-sampling-factor 2x2", false},
                                         JpegCase{"greyscale", "-colorspace Gray", true}),
                         [](const testing::TestParamInfo<JpegCase>& param) { return std::string(param.param.pszName); });

TEST(ImageDecode, CmykJpegIsRefused)
{
    REQUIRE_FIXTURE(HaveConvert(), "ImageMagick's convert");
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());
    const std::string sPath = dir.Path("cmyk.jpg");
    ASSERT_TRUE(Convert("-size 16x16 xc:#C83C28 -colorspace CMYK " + sPath));
    Picture image;
    EXPECT_FALSE(ReadPicture(sPath, &image));
}

TEST(ImageDecode, FormatComesFromContentNotName)
{
    REQUIRE_FIXTURE(HaveConvert(), "ImageMagick's convert");
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());
    const std::string sPngNamedJpg = dir.Path("really-png.jpg");
    const std::string sJpgNamedPng = dir.Path("really-jpeg.png");
    ASSERT_TRUE(Convert("-size 5x3 xc:#102030 png:" + sPngNamedJpg));
    ASSERT_TRUE(Convert("-size 5x3 xc:#102030 jpg:" + sJpgNamedPng));

    Picture image;
    ASSERT_TRUE(ReadPicture(sPngNamedJpg, &image));
    EXPECT_EQ(image.eFormat, DXImageFileFormat::Png);
    EXPECT_EQ(image.argb.at(0), 0xFF102030u);
    ASSERT_TRUE(ReadPicture(sJpgNamedPng, &image));
    EXPECT_EQ(image.eFormat, DXImageFileFormat::Jpeg);
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
}

// The writer used by the corruption tests, checked once against the decoder.
TEST(ImageDecode, RgbaPngKeepsEveryChannel)
{
    ScratchDir dir("image");
    ASSERT_TRUE(dir.Ok());
    const std::vector<std::uint32_t> aTexels = {0xFFFF00FF, 0x80102030, 0x00ABCDEF, 0x01020304, 0xFFFFFFFF, 0};
    const std::string sPath = dir.Path("rgba.png");
    ASSERT_TRUE(WriteBytes(sPath, MakeRgbaPng(3, 2, aTexels)));
    Picture image;
    ASSERT_TRUE(ReadPicture(sPath, &image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.argb, aTexels);
}

}  // namespace
