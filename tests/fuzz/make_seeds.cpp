// Writes the fuzzers' generated seeds: small JPEGs of the kinds a loader
// meets (baseline, progressive, greyscale, CMYK, restart markers, every
// chroma layout) and texts like the game's, in code page 949.
//   make_seeds DIR   writes DIR/jpeg/*.jpg and DIR/text/*.txt
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

struct JpegKind {
    const char* pszName;
    J_COLOR_SPACE eSpace;
    int nComponents;
    bool bProgressive;
    unsigned nRestartRows;
    int nSampling;  // horizontal and vertical factor of the first component
};

bool WriteJpeg(const fs::path& path, const JpegKind& kind)
{
    constexpr JDIMENSION WIDTH = 40, HEIGHT = 24;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* pOut = nullptr;
    unsigned long nOut = 0;
    jpeg_mem_dest(&cinfo, &pOut, &nOut);
    cinfo.image_width = WIDTH;
    cinfo.image_height = HEIGHT;
    cinfo.input_components = kind.nComponents;
    cinfo.in_color_space = kind.eSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = kind.nSampling;
    cinfo.restart_in_rows = static_cast<int>(kind.nRestartRows);
    if (kind.bProgressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> aRow(WIDTH * static_cast<JDIMENSION>(kind.nComponents));
    while (cinfo.next_scanline < HEIGHT) {
        for (JDIMENSION x = 0; x < WIDTH; ++x)
            for (int c = 0; c < kind.nComponents; ++c)
                aRow[x * static_cast<JDIMENSION>(kind.nComponents) + static_cast<JDIMENSION>(c)] =
                    static_cast<JSAMPLE>((x * 6 + cinfo.next_scanline * 10 + static_cast<JDIMENSION>(c) * 70) & 0xFF);
        JSAMPROW pRow = aRow.data();
        jpeg_write_scanlines(&cinfo, &pRow, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pOut), static_cast<std::streamsize>(nOut));
    jpeg_destroy_compress(&cinfo);
    std::free(pOut);
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir / "jpeg");
    fs::create_directories(dir / "text");

    const JpegKind aKinds[] = {
        {"baseline-420", JCS_RGB, 3, false, 0, 2},
        {"baseline-444", JCS_RGB, 3, false, 0, 1},
        {"progressive-420", JCS_RGB, 3, true, 0, 2},
        {"greyscale", JCS_GRAYSCALE, 1, false, 0, 1},
        {"progressive-greyscale", JCS_GRAYSCALE, 1, true, 0, 1},
        {"cmyk", JCS_CMYK, 4, false, 0, 1},
        {"restart-every-row", JCS_RGB, 3, false, 1, 2},
        {"progressive-restart", JCS_RGB, 3, true, 1, 1},
    };
    bool bOk = true;
    for (const JpegKind& kind : aKinds)
        bOk = WriteJpeg(dir / "jpeg" / (std::string(kind.pszName) + ".jpg"), kind) && bOk;

    // The first four bytes choose the font, format and rectangle (see fuzz_text).
    const std::pair<const char*, std::string> aTexts[] = {
        {"hint", std::string("\x00\x28\x85\x40", 4) + "[12/7]"},
        {"count", std::string("\x00\x32\x7E\xFF", 4) + "Count > 3 < MAX = 19"},
        {"warning", std::string("\x01\x28\x28\xFF", 4) +
                        "\xC0\xCC\xB9\xCC\xC1\xF6 \xC5\xA9\xB1\xE2\xB0\xA1 \xB4\xD9\xB8\xA8\xB4\xCF\xB4\xD9. "
                        "\xC0\xD4\xB7\xC2\xB0\xAA = (46, 23). \xBD\xC7\xC1\xA6\xB0\xAA = (16000, 16000)"},
        {"lines", std::string("\x00\x28\x28\xFF", 4) + "one\r\ntwo\nthree"},
        {"broken-pairs", std::string("\x01\x00\x00\x80", 4) + "\xB0\x41\xFF\xFF\x80 \xC8\xFE\xA1\xA1\xB0"},
    };
    for (const auto& [pszName, sText] : aTexts) {
        std::ofstream out(dir / "text" / (std::string(pszName) + ".txt"), std::ios::binary);
        out << sText;
        bOk = bOk && static_cast<bool>(out);
    }
    return bOk ? 0 : 1;
}
