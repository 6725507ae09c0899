// Writes the fuzzers' generated seeds: small JPEGs of the kinds a loader
// meets (baseline, progressive, greyscale, CMYK, restart markers, every
// chroma layout) and texts like the game's, in code page 949.
//   make_seeds DIR   writes DIR/jpeg/*.jpg and DIR/text/*.txt
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir / "jpeg");
    fs::create_directories(dir / "text");

    using Colours = JpegLayout::Colours;
    // name, colours, progressive, restart rows, first channel's sampling
    const std::pair<const char*, JpegLayout> aKinds[] = {
        {"baseline-420", {Colours::Rgb, false, 0, 2}},          {"baseline-444", {Colours::Rgb, false, 0, 1}},
        {"progressive-420", {Colours::Rgb, true, 0, 2}},        {"greyscale", {Colours::Grey, false, 0, 0}},
        {"progressive-greyscale", {Colours::Grey, true, 0, 0}}, {"cmyk", {Colours::Cmyk, false, 0, 0}},
        {"restart-every-row", {Colours::Rgb, false, 1, 2}},     {"progressive-restart", {Colours::Rgb, true, 1, 1}},
    };
    bool bOk = true;
    for (const auto& [pszName, layout] : aKinds) {
        const Bytes jpeg = EncodeJpeg(40, 24, layout, [](std::uint32_t x, std::uint32_t y) {
            const std::uint32_t n = x * 6 + y * 10;  // diagonal bands, each channel shifted
            return (n & 0xFF) << 16 | ((n + 70) & 0xFF) << 8 | ((n + 140) & 0xFF);
        });
        bOk = WriteBytes((dir / "jpeg" / (std::string(pszName) + ".jpg")).string(), jpeg) && bOk;
    }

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
    for (const auto& [pszName, sText] : aTexts)
        bOk =
            WriteBytes((dir / "text" / (std::string(pszName) + ".txt")).string(), Bytes(sText.begin(), sText.end())) &&
            bOk;
    return bOk ? 0 : 1;
}
