// Writes the game's two pictures, background.jpg and lamp.png, into a folder,
// and its icons beside them: icons/<size>.png for desktops and the web page's
// manifest, icons/brindlewick.ico for Windows.
//
//   cmake --build build --target make_assets && build/tools/assets/make_assets assets/
//
// Output is byte-for-byte repeatable: fixed noise seeds, no clock, no PNG time chunk.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t without including them
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

constexpr int BG_WIDTH = 640;
constexpr int BG_HEIGHT = 480;
constexpr int CELL = 23;
constexpr int SHEET_WIDTH = 2 * CELL;
constexpr int JPEG_QUALITY = 90;
constexpr int SUPERSAMPLE = 8;  // per axis, for the lamps' antialiased edge

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb c, float f)
{
    return {c.r * f, c.g * f, c.b * f};
}

float Clamp01(float t)
{
    return std::clamp(t, 0.0f, 1.0f);
}

float SmoothStep(float fEdge0, float fEdge1, float x)
{
    const float t = Clamp01((x - fEdge0) / (fEdge1 - fEdge0));
    return t * t * (3.0f - 2.0f * t);
}

uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Integer hash: the same lattice values on every machine, unlike rand().
uint32_t Hash(uint32_t x, uint32_t y, uint32_t nSeed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ nSeed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float Lattice(int x, int y, uint32_t nSeed)
{
    return static_cast<float>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), nSeed) >> 8) /
           static_cast<float>(1u << 24);
}

// Smooth value noise in 0..1 with lattice spacing fCell pixels.
float ValueNoise(float x, float y, float fCell, uint32_t nSeed)
{
    const float fx = x / fCell, fy = y / fCell;
    const int nX = static_cast<int>(std::floor(fx)), nY = static_cast<int>(std::floor(fy));
    const float fTx = SmoothStep(0.0f, 1.0f, fx - static_cast<float>(nX));
    const float fTy = SmoothStep(0.0f, 1.0f, fy - static_cast<float>(nY));
    const float fTop = Lattice(nX, nY, nSeed) + (Lattice(nX + 1, nY, nSeed) - Lattice(nX, nY, nSeed)) * fTx;
    const float fBottom =
        Lattice(nX, nY + 1, nSeed) + (Lattice(nX + 1, nY + 1, nSeed) - Lattice(nX, nY + 1, nSeed)) * fTx;
    return fTop + (fBottom - fTop) * fTy;
}

// Signed distance to a rounded rectangle given by its edges; negative inside.
float RoundRectDistance(float x, float y, float fLeft, float fTop, float fRight, float fBottom, float fRadius)
{
    const float fCx = (fLeft + fRight) * 0.5f, fCy = (fTop + fBottom) * 0.5f;
    const float fHx = (fRight - fLeft) * 0.5f - fRadius, fHy = (fBottom - fTop) * 0.5f - fRadius;
    const float fQx = std::fabs(x - fCx) - fHx, fQy = std::fabs(y - fCy) - fHy;
    const float fOutside = std::hypot(std::max(fQx, 0.0f), std::max(fQy, 0.0f));
    return fOutside + std::min(std::max(fQx, fQy), 0.0f) - fRadius;
}

// ---------------------------------------------------------------- background

// Dark slate gradient with a faint cloudy grain, a vignette and a slightly
// deeper panel behind the largest board (x 80..559, y 120..359). The band
// where the count line and hints sit (y 375..415) is kept free of texture so
// the 10 px text stays legible.
std::vector<uint8_t> MakeBackground()
{
    const Rgb rgbTop = {27, 34, 48};
    const Rgb rgbBottom = {13, 16, 24};
    const Rgb rgbPanel = {15, 19, 29};
    const Rgb rgbRim = {52, 62, 82};

    std::vector<uint8_t> abyRgb(static_cast<size_t>(BG_WIDTH) * BG_HEIGHT * 3);
    for (int y = 0; y < BG_HEIGHT; y++) {
        for (int x = 0; x < BG_WIDTH; x++) {
            const float fPx = static_cast<float>(x) + 0.5f, fPy = static_cast<float>(y) + 0.5f;
            Rgb c = Mix(rgbTop, rgbBottom, SmoothStep(0.0f, static_cast<float>(BG_HEIGHT), fPy));

            // Vignette: elliptical, only the outer part darkens.
            const float fEx = (fPx - 320.0f) / 360.0f, fEy = (fPy - 240.0f) / 290.0f;
            c = Scale(c, 1.0f - 0.45f * SmoothStep(0.45f, 1.25f, std::sqrt(fEx * fEx + fEy * fEy)));

            // Panel: soft shadow outside, deeper fill inside, a hairline rim lit from above.
            const float d = RoundRectDistance(fPx, fPy, 68.0f, 108.0f, 572.0f, 372.0f, 10.0f);
            if (d > 0.0f)
                c = Scale(c, 1.0f - 0.25f * (1.0f - SmoothStep(0.0f, 9.0f, d)));
            const float fInside = 1.0f - SmoothStep(-0.5f, 0.5f, d);
            c = Mix(c, Mix(rgbPanel, Scale(rgbPanel, 0.85f), SmoothStep(108.0f, 372.0f, fPy)), fInside * 0.9f);
            const float fRimCover = Clamp01(1.0f - std::fabs(d + 0.5f));
            const float fRimLight = 0.55f - 0.35f * SmoothStep(108.0f, 372.0f, fPy);
            c = Mix(c, rgbRim, fRimCover * fRimLight);

            // Texture: two octaves of value noise, faded out in the text band.
            const float fBand = SmoothStep(366.0f, 376.0f, fPy) * (1.0f - SmoothStep(416.0f, 430.0f, fPy));
            const float fCloud =
                0.65f * ValueNoise(fPx, fPy, 48.0f, 11u) + 0.35f * ValueNoise(fPx, fPy, 13.0f, 23u) - 0.5f;
            c = Scale(c, 1.0f + 0.14f * fCloud * (1.0f - fBand));

            // Sub-level dither so the gradient shows no banding.
            const float fGrain = Lattice(x, y, 37u) - 0.5f;
            uint8_t* pbyOut = &abyRgb[(static_cast<size_t>(y) * BG_WIDTH + x) * 3];
            pbyOut[0] = ToByte(c.r + fGrain);
            pbyOut[1] = ToByte(c.g + fGrain);
            pbyOut[2] = ToByte(c.b + fGrain * 1.2f);
        }
    }
    return abyRgb;
}

bool WriteJpeg(const std::string& sPath, const std::vector<uint8_t>& abyRgb, int nWidth, int nHeight)
{
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (!pFile)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);  // the default handler exits on error
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, pFile);
    cinfo.image_width = static_cast<JDIMENSION>(nWidth);
    cinfo.image_height = static_cast<JDIMENSION>(nHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, JPEG_QUALITY, TRUE);  // baseline tables: any decoder reads it
    // Full-resolution chroma keeps the panel's blue rim from smearing.
    for (int i = 0; i < 3; i++) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW pRow = const_cast<JSAMPROW>(&abyRgb[static_cast<size_t>(cinfo.next_scanline) * nWidth * 3]);
        jpeg_write_scanlines(&cinfo, &pRow, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(pFile) == 0;
}

// ---------------------------------------------------------------- lamp sheet

// Colour of a lamp at (u, v), the position relative to the bulb's centre in
// units of its radius (u right, v down, u*u + v*v <= 1).
using Shader = Rgb (*)(float u, float v);

// Unlit: dark blue-grey glass in a dull metal bezel, one small cold highlight.
Rgb ShadeOff(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    const float fNz = std::sqrt(std::max(0.0f, 1.0f - r * r));
    Rgb c = Mix({18, 21, 30}, {44, 53, 70}, std::pow(fNz, 0.8f));
    // Faint light caught at the lower inside of the glass.
    const float fBounce = std::exp(-((u - 0.15f) * (u - 0.15f) + (v - 0.55f) * (v - 0.55f)) / 0.06f);
    c = Mix(c, {70, 84, 104}, 0.35f * fBounce);
    const float fSpot = std::exp(-((u + 0.36f) * (u + 0.36f) + (v + 0.40f) * (v + 0.40f)) / 0.022f);
    c = Mix(c, {205, 218, 236}, 0.75f * fSpot);
    const float fRing = SmoothStep(0.78f, 0.86f, r);
    return Mix(c, Scale({80, 89, 106}, 1.0f - 0.45f * (v + 1.0f) * 0.5f), fRing);
}

// Lit: hot near-white core fading through yellow to amber, in a warm bezel.
Rgb ShadeOn(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    const float fCu = u + 0.06f, fCv = v + 0.08f;  // core sits a touch up-left, like the highlight
    const float fRc = std::min(1.0f, std::sqrt(fCu * fCu + fCv * fCv));
    Rgb c = Mix({255, 251, 226}, {255, 222, 98}, SmoothStep(0.05f, 0.50f, fRc));
    c = Mix(c, {240, 160, 36}, SmoothStep(0.45f, 0.86f, fRc));
    const float fSpot = std::exp(-((u + 0.36f) * (u + 0.36f) + (v + 0.40f) * (v + 0.40f)) / 0.02f);
    c = Mix(c, {255, 255, 248}, 0.6f * fSpot);
    const float fRing = SmoothStep(0.78f, 0.86f, r);
    return Mix(c, Scale({196, 116, 26}, 1.0f - 0.30f * (v + 1.0f) * 0.5f), fRing);
}

// One texel of a bulb of the given centre and radius (in texels): the mean
// colour over its samples that fall inside the bulb, and how many did.
struct BulbTexel {
    Rgb rgbMean = {0, 0, 0};
    int nCovered = 0;
};

BulbTexel ShadeTexel(int x, int y, float fCentre, float fRadius, Shader pfnShader)
{
    Rgb rgbSum = {0, 0, 0};
    int nCovered = 0;
    for (int sy = 0; sy < SUPERSAMPLE; sy++) {
        for (int sx = 0; sx < SUPERSAMPLE; sx++) {
            const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / SUPERSAMPLE - fCentre) / fRadius;
            const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / SUPERSAMPLE - fCentre) / fRadius;
            if (u * u + v * v > 1.0f)
                continue;
            const Rgb c = pfnShader(u, v);
            rgbSum = {rgbSum.r + c.r, rgbSum.g + c.g, rgbSum.b + c.b};
            nCovered++;
        }
    }
    if (nCovered == 0)
        return {};
    return {Scale(rgbSum, 1.0f / static_cast<float>(nCovered)), nCovered};
}

// RGBA sheet: each texel's colour is the mean over the bulb's samples that
// fall in it and its alpha the covered fraction, so an edge texel carries the
// bulb's own colour. Texels the bulb misses are exactly the colour key.
std::vector<uint8_t> MakeLampSheet()
{
    constexpr float fCentre = CELL * 0.5f;
    constexpr float fRadius = 10.5f;
    const std::array<Shader, 2> apfnShaders = {ShadeOff, ShadeOn};

    std::vector<uint8_t> abyRgba(static_cast<size_t>(SHEET_WIDTH) * CELL * 4);
    for (int s = 0; s < 2; s++) {
        for (int y = 0; y < CELL; y++) {
            for (int x = 0; x < CELL; x++) {
                const BulbTexel texel = ShadeTexel(x, y, fCentre, fRadius, apfnShaders[static_cast<size_t>(s)]);
                uint8_t* pbyOut = &abyRgba[(static_cast<size_t>(y) * SHEET_WIDTH + s * CELL + x) * 4];
                if (texel.nCovered == 0) {
                    pbyOut[0] = 255, pbyOut[1] = 0, pbyOut[2] = 255, pbyOut[3] = 255;
                    continue;
                }
                pbyOut[0] = ToByte(texel.rgbMean.r);
                pbyOut[1] = ToByte(texel.rgbMean.g);
                pbyOut[2] = ToByte(texel.rgbMean.b);
                pbyOut[3] = ToByte(255.0f * static_cast<float>(texel.nCovered) / (SUPERSAMPLE * SUPERSAMPLE));
            }
        }
    }
    return abyRgba;
}

// ---------------------------------------------------------------- icons

constexpr std::array<int, 8> ICON_SIZES = {16, 32, 48, 64, 128, 192, 256, 512};

// The lit lamp of the sheet, drawn afresh at the icon's size on a transparent
// ground, with a warm glow around it from 32 px up (smaller, it would only blur
// the rim). Premultiplied "over" keeps the bulb's soft edge free of dark fringes.
std::vector<uint8_t> MakeIcon(int nSize)
{
    const float fCentre = static_cast<float>(nSize) * 0.5f;
    const bool bGlow = nSize >= 32;
    const float fRadius = fCentre * (bGlow ? 0.80f : 0.94f);
    const Rgb rgbGlow = {255, 178, 52};

    std::vector<uint8_t> abyRgba(static_cast<size_t>(nSize) * nSize * 4);
    for (int y = 0; y < nSize; y++) {
        for (int x = 0; x < nSize; x++) {
            const BulbTexel texel = ShadeTexel(x, y, fCentre, fRadius, ShadeOn);
            const float fA = static_cast<float>(texel.nCovered) / (SUPERSAMPLE * SUPERSAMPLE);
            float fGlowA = 0.0f;
            if (bGlow) {
                const float d =
                    std::hypot(static_cast<float>(x) + 0.5f - fCentre, static_cast<float>(y) + 0.5f - fCentre);
                const float fFade = 1.0f - SmoothStep(fRadius * 0.9f, fCentre, d);
                fGlowA = 0.6f * fFade * fFade;
            }
            const float fOutA = fA + fGlowA * (1.0f - fA);
            uint8_t* pbyOut = &abyRgba[(static_cast<size_t>(y) * nSize + x) * 4];
            if (fOutA <= 0.0f) {
                pbyOut[0] = pbyOut[1] = pbyOut[2] = pbyOut[3] = 0;
                continue;
            }
            const Rgb c = Scale({texel.rgbMean.r * fA + rgbGlow.r * fGlowA * (1.0f - fA),
                                 texel.rgbMean.g * fA + rgbGlow.g * fGlowA * (1.0f - fA),
                                 texel.rgbMean.b * fA + rgbGlow.b * fGlowA * (1.0f - fA)},
                                1.0f / fOutA);
            pbyOut[0] = ToByte(c.r);
            pbyOut[1] = ToByte(c.g);
            pbyOut[2] = ToByte(c.b);
            pbyOut[3] = ToByte(255.0f * fOutA);
        }
    }
    return abyRgba;
}

// PNG bytes in memory: written to a file as they are, or into an icon file.
bool EncodePng(const std::vector<uint8_t>& abyRgba, int nWidth, int nHeight, std::vector<uint8_t>* pabyOut)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    pabyOut->clear();
    png_set_write_fn(
        png, pabyOut,
        [](png_structp p, png_bytep pbyData, png_size_t cbLength) {
            auto* pabyBytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            pabyBytes->insert(pabyBytes->end(), pbyData, pbyData + cbLength);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(nWidth), static_cast<png_uint_32>(nHeight), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The web page downloads the large icons with its other files: the best
    // compression zlib has, which costs the generator nothing worth noting.
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < nHeight; y++)
        png_write_row(png, &abyRgba[static_cast<size_t>(y) * nWidth * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteFile(const std::string& sPath, const std::vector<uint8_t>& abyBytes)
{
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bWritten = std::fwrite(abyBytes.data(), 1, abyBytes.size(), pFile) == abyBytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

bool WritePng(const std::string& sPath, const std::vector<uint8_t>& abyRgba, int nWidth, int nHeight)
{
    std::vector<uint8_t> abyBytes;
    return EncodePng(abyRgba, nWidth, nHeight, &abyBytes) && WriteFile(sPath, abyBytes);
}

// A Windows icon file (for the installer and the Start menu) holding the icon
// at the sizes Windows asks for, each image stored as PNG, which Windows reads
// in icon files at every size.
constexpr std::array<int, 4> ICO_SIZES = {16, 32, 48, 256};

bool WriteIco(const std::string& sPath)
{
    std::vector<std::vector<uint8_t>> aImages(ICO_SIZES.size());
    for (size_t i = 0; i < ICO_SIZES.size(); i++)
        if (!EncodePng(MakeIcon(ICO_SIZES[i]), ICO_SIZES[i], ICO_SIZES[i], &aImages[i]))
            return false;

    std::vector<uint8_t> abyIco;
    const auto put16 = [&](uint32_t v) { abyIco.insert(abyIco.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    put16(0), put16(1), put16(static_cast<uint32_t>(aImages.size()));  // reserved, type: icon, count
    uint32_t dwOffset = static_cast<uint32_t>(6 + 16 * aImages.size());
    for (size_t i = 0; i < aImages.size(); i++) {
        const uint8_t bySide = static_cast<uint8_t>(ICO_SIZES[i] & 0xFF);  // 256 is written as 0
        abyIco.insert(abyIco.end(), {bySide, bySide, 0, 0});                       // no palette, reserved
        put16(1), put16(32);                                              // planes, bits per pixel
        put32(static_cast<uint32_t>(aImages[i].size())), put32(dwOffset);
        dwOffset += static_cast<uint32_t>(aImages[i].size());
    }
    for (const auto& abyImage : aImages)
        abyIco.insert(abyIco.end(), abyImage.begin(), abyImage.end());
    return WriteFile(sPath, abyIco);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    std::string sDir = argv[1];
    if (!sDir.empty() && sDir.back() != '/')
        sDir += '/';

    if (!WriteJpeg(sDir + "background.jpg", MakeBackground(), BG_WIDTH, BG_HEIGHT)) {
        std::fprintf(stderr, "make_assets: cannot write %sbackground.jpg\n", sDir.c_str());
        return 1;
    }
    if (!WritePng(sDir + "lamp.png", MakeLampSheet(), SHEET_WIDTH, CELL)) {
        std::fprintf(stderr, "make_assets: cannot write %slamp.png\n", sDir.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(sDir + "icons", ec);
    for (const int nSize : ICON_SIZES) {
        const std::string sPath = sDir + "icons/" + std::to_string(nSize) + ".png";
        if (!WritePng(sPath, MakeIcon(nSize), nSize, nSize)) {
            std::fprintf(stderr, "make_assets: cannot write %s\n", sPath.c_str());
            return 1;
        }
    }
    if (!WriteIco(sDir + "icons/brindlewick.ico")) {
        std::fprintf(stderr, "make_assets: cannot write %sicons/brindlewick.ico\n", sDir.c_str());
        return 1;
    }
    return 0;
}
