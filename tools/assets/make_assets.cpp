// Writes the game's two pictures, background.jpg and lamp.png, into a folder,
// and its icons beside them: icons/<size>.png for desktops, icons/brindlewick.ico
// for Windows.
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

float SmoothStep(float e0, float e1, float x)
{
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Integer hash: the same lattice values on every machine, unlike rand().
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float Lattice(int x, int y, uint32_t seed)
{
    return static_cast<float>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) >> 8) /
           static_cast<float>(1u << 24);
}

// Smooth value noise in 0..1 with lattice spacing `cell` pixels.
float ValueNoise(float x, float y, float cell, uint32_t seed)
{
    const float fx = x / cell, fy = y / cell;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float tx = SmoothStep(0.0f, 1.0f, fx - static_cast<float>(ix));
    const float ty = SmoothStep(0.0f, 1.0f, fy - static_cast<float>(iy));
    const float top = Lattice(ix, iy, seed) + (Lattice(ix + 1, iy, seed) - Lattice(ix, iy, seed)) * tx;
    const float bot = Lattice(ix, iy + 1, seed) + (Lattice(ix + 1, iy + 1, seed) - Lattice(ix, iy + 1, seed)) * tx;
    return top + (bot - top) * ty;
}

// Signed distance to a rounded rectangle given by its edges; negative inside.
float RoundRectDistance(float x, float y, float left, float top, float right, float bottom, float radius)
{
    const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    const float hx = (right - left) * 0.5f - radius, hy = (bottom - top) * 0.5f - radius;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// ---------------------------------------------------------------- background

// Dark slate gradient with a faint cloudy grain, a vignette and a slightly
// deeper panel behind the largest board (x 80..559, y 120..359). The band
// where the count line and hints sit (y 375..415) is kept free of texture so
// the 10 px text stays legible.
std::vector<uint8_t> MakeBackground()
{
    const Rgb top = {27, 34, 48};
    const Rgb bottom = {13, 16, 24};
    const Rgb panel = {15, 19, 29};
    const Rgb rim = {52, 62, 82};

    std::vector<uint8_t> rgb(static_cast<size_t>(BG_WIDTH) * BG_HEIGHT * 3);
    for (int y = 0; y < BG_HEIGHT; y++) {
        for (int x = 0; x < BG_WIDTH; x++) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            Rgb c = Mix(top, bottom, SmoothStep(0.0f, static_cast<float>(BG_HEIGHT), py));

            // Vignette: elliptical, only the outer part darkens.
            const float ex = (px - 320.0f) / 360.0f, ey = (py - 240.0f) / 290.0f;
            c = Scale(c, 1.0f - 0.45f * SmoothStep(0.45f, 1.25f, std::sqrt(ex * ex + ey * ey)));

            // Panel: soft shadow outside, deeper fill inside, a hairline rim lit from above.
            const float d = RoundRectDistance(px, py, 68.0f, 108.0f, 572.0f, 372.0f, 10.0f);
            if (d > 0.0f)
                c = Scale(c, 1.0f - 0.25f * (1.0f - SmoothStep(0.0f, 9.0f, d)));
            const float inside = 1.0f - SmoothStep(-0.5f, 0.5f, d);
            c = Mix(c, Mix(panel, Scale(panel, 0.85f), SmoothStep(108.0f, 372.0f, py)), inside * 0.9f);
            const float rimCover = Clamp01(1.0f - std::fabs(d + 0.5f));
            const float rimLight = 0.55f - 0.35f * SmoothStep(108.0f, 372.0f, py);
            c = Mix(c, rim, rimCover * rimLight);

            // Texture: two octaves of value noise, faded out in the text band.
            const float band = SmoothStep(366.0f, 376.0f, py) * (1.0f - SmoothStep(416.0f, 430.0f, py));
            const float cloud = 0.65f * ValueNoise(px, py, 48.0f, 11u) + 0.35f * ValueNoise(px, py, 13.0f, 23u) - 0.5f;
            c = Scale(c, 1.0f + 0.14f * cloud * (1.0f - band));

            // Sub-level dither so the gradient shows no banding.
            const float grain = Lattice(x, y, 37u) - 0.5f;
            uint8_t* out = &rgb[(static_cast<size_t>(y) * BG_WIDTH + x) * 3];
            out[0] = ToByte(c.r + grain);
            out[1] = ToByte(c.g + grain);
            out[2] = ToByte(c.b + grain * 1.2f);
        }
    }
    return rgb;
}

bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);  // the default handler exits on error
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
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
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<size_t>(cinfo.next_scanline) * width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

// ---------------------------------------------------------------- lamp sheet

// Colour of a lamp at (u, v), the position relative to the bulb's centre in
// units of its radius (u right, v down, u*u + v*v <= 1).
using Shader = Rgb (*)(float u, float v);

// Unlit: dark blue-grey glass in a dull metal bezel, one small cold highlight.
Rgb ShadeOff(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    const float nz = std::sqrt(std::max(0.0f, 1.0f - r * r));
    Rgb c = Mix({18, 21, 30}, {44, 53, 70}, std::pow(nz, 0.8f));
    // Faint light caught at the lower inside of the glass.
    const float bounce = std::exp(-((u - 0.15f) * (u - 0.15f) + (v - 0.55f) * (v - 0.55f)) / 0.06f);
    c = Mix(c, {70, 84, 104}, 0.35f * bounce);
    const float spot = std::exp(-((u + 0.36f) * (u + 0.36f) + (v + 0.40f) * (v + 0.40f)) / 0.022f);
    c = Mix(c, {205, 218, 236}, 0.75f * spot);
    const float ring = SmoothStep(0.78f, 0.86f, r);
    return Mix(c, Scale({80, 89, 106}, 1.0f - 0.45f * (v + 1.0f) * 0.5f), ring);
}

// Lit: hot near-white core fading through yellow to amber, in a warm bezel.
Rgb ShadeOn(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    const float cu = u + 0.06f, cv = v + 0.08f;  // core sits a touch up-left, like the highlight
    const float rc = std::min(1.0f, std::sqrt(cu * cu + cv * cv));
    Rgb c = Mix({255, 251, 226}, {255, 222, 98}, SmoothStep(0.05f, 0.50f, rc));
    c = Mix(c, {240, 160, 36}, SmoothStep(0.45f, 0.86f, rc));
    const float spot = std::exp(-((u + 0.36f) * (u + 0.36f) + (v + 0.40f) * (v + 0.40f)) / 0.02f);
    c = Mix(c, {255, 255, 248}, 0.6f * spot);
    const float ring = SmoothStep(0.78f, 0.86f, r);
    return Mix(c, Scale({196, 116, 26}, 1.0f - 0.30f * (v + 1.0f) * 0.5f), ring);
}

// One texel of a bulb of the given centre and radius (in texels): the mean
// colour over its samples that fall inside the bulb, and how many did.
struct BulbTexel {
    Rgb mean = {0, 0, 0};
    int covered = 0;
};

BulbTexel ShadeTexel(int x, int y, float centre, float radius, Shader shader)
{
    Rgb sum = {0, 0, 0};
    int covered = 0;
    for (int sy = 0; sy < SUPERSAMPLE; sy++) {
        for (int sx = 0; sx < SUPERSAMPLE; sx++) {
            const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / SUPERSAMPLE - centre) / radius;
            const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / SUPERSAMPLE - centre) / radius;
            if (u * u + v * v > 1.0f)
                continue;
            const Rgb c = shader(u, v);
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            covered++;
        }
    }
    if (covered == 0)
        return {};
    return {Scale(sum, 1.0f / static_cast<float>(covered)), covered};
}

// RGBA sheet: each texel's colour is the mean over the bulb's samples that
// fall in it and its alpha the covered fraction, so an edge texel carries the
// bulb's own colour. Texels the bulb misses are exactly the colour key.
std::vector<uint8_t> MakeLampSheet()
{
    constexpr float centre = CELL * 0.5f;
    constexpr float radius = 10.5f;
    const std::array<Shader, 2> shaders = {ShadeOff, ShadeOn};

    std::vector<uint8_t> rgba(static_cast<size_t>(SHEET_WIDTH) * CELL * 4);
    for (int s = 0; s < 2; s++) {
        for (int y = 0; y < CELL; y++) {
            for (int x = 0; x < CELL; x++) {
                const BulbTexel t = ShadeTexel(x, y, centre, radius, shaders[static_cast<size_t>(s)]);
                uint8_t* out = &rgba[(static_cast<size_t>(y) * SHEET_WIDTH + s * CELL + x) * 4];
                if (t.covered == 0) {
                    out[0] = 255, out[1] = 0, out[2] = 255, out[3] = 255;
                    continue;
                }
                out[0] = ToByte(t.mean.r);
                out[1] = ToByte(t.mean.g);
                out[2] = ToByte(t.mean.b);
                out[3] = ToByte(255.0f * static_cast<float>(t.covered) / (SUPERSAMPLE * SUPERSAMPLE));
            }
        }
    }
    return rgba;
}

// ---------------------------------------------------------------- icons

constexpr std::array<int, 6> ICON_SIZES = {16, 32, 48, 64, 128, 256};

// The lit lamp of the sheet, drawn afresh at the icon's size on a transparent
// ground, with a warm glow around it from 32 px up (smaller, it would only blur
// the rim). Premultiplied "over" keeps the bulb's soft edge free of dark fringes.
std::vector<uint8_t> MakeIcon(int size)
{
    const float centre = static_cast<float>(size) * 0.5f;
    const bool bGlow = size >= 32;
    const float radius = centre * (bGlow ? 0.80f : 0.94f);
    const Rgb glow = {255, 178, 52};

    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const BulbTexel t = ShadeTexel(x, y, centre, radius, ShadeOn);
            const float a = static_cast<float>(t.covered) / (SUPERSAMPLE * SUPERSAMPLE);
            float ga = 0.0f;
            if (bGlow) {
                const float d = std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre);
                const float fade = 1.0f - SmoothStep(radius * 0.9f, centre, d);
                ga = 0.6f * fade * fade;
            }
            const float outA = a + ga * (1.0f - a);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            if (outA <= 0.0f) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            const Rgb c = Scale({t.mean.r * a + glow.r * ga * (1.0f - a), t.mean.g * a + glow.g * ga * (1.0f - a),
                                 t.mean.b * a + glow.b * ga * (1.0f - a)},
                                1.0f / outA);
            out[0] = ToByte(c.r);
            out[1] = ToByte(c.g);
            out[2] = ToByte(c.b);
            out[3] = ToByte(255.0f * outA);
        }
    }
    return rgba;
}

// PNG bytes in memory: written to a file as they are, or into an icon file.
bool EncodePng(const std::vector<uint8_t>& rgba, int width, int height, std::vector<uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    out->clear();
    png_set_write_fn(
        png, out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, &rgba[static_cast<size_t>(y) * width * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && bWritten;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    std::vector<uint8_t> bytes;
    return EncodePng(rgba, width, height, &bytes) && WriteFile(path, bytes);
}

// A Windows icon file (for the installer and the Start menu) holding the icon
// at the sizes Windows asks for, each image stored as PNG, which Windows reads
// in icon files at every size.
constexpr std::array<int, 4> ICO_SIZES = {16, 32, 48, 256};

bool WriteIco(const std::string& path)
{
    std::vector<std::vector<uint8_t>> images(ICO_SIZES.size());
    for (size_t i = 0; i < ICO_SIZES.size(); i++)
        if (!EncodePng(MakeIcon(ICO_SIZES[i]), ICO_SIZES[i], ICO_SIZES[i], &images[i]))
            return false;

    std::vector<uint8_t> ico;
    const auto put16 = [&](uint32_t v) { ico.insert(ico.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    put16(0), put16(1), put16(static_cast<uint32_t>(images.size()));  // reserved, type: icon, count
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); i++) {
        const uint8_t side = static_cast<uint8_t>(ICO_SIZES[i] & 0xFF);  // 256 is written as 0
        ico.insert(ico.end(), {side, side, 0, 0});                       // no palette, reserved
        put16(1), put16(32);                                              // planes, bits per pixel
        put32(static_cast<uint32_t>(images[i].size())), put32(offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images)
        ico.insert(ico.end(), image.begin(), image.end());
    return WriteFile(path, ico);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    if (!dir.empty() && dir.back() != '/')
        dir += '/';

    if (!WriteJpeg(dir + "background.jpg", MakeBackground(), BG_WIDTH, BG_HEIGHT)) {
        std::fprintf(stderr, "make_assets: cannot write %sbackground.jpg\n", dir.c_str());
        return 1;
    }
    if (!WritePng(dir + "lamp.png", MakeLampSheet(), SHEET_WIDTH, CELL)) {
        std::fprintf(stderr, "make_assets: cannot write %slamp.png\n", dir.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir + "icons", ec);
    for (const int size : ICON_SIZES) {
        const std::string path = dir + "icons/" + std::to_string(size) + ".png";
        if (!WritePng(path, MakeIcon(size), size, size)) {
            std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (!WriteIco(dir + "icons/brindlewick.ico")) {
        std::fprintf(stderr, "make_assets: cannot write %sicons/brindlewick.ico\n", dir.c_str());
        return 1;
    }
    return 0;
}
