// Test helper: a fontconfig set-up that sees only known font files.
#pragma once

#include <string>
#include <vector>

// Where the pinned fonts live, for tests that compare matched file paths.
inline constexpr const char* TEST_FONTS_DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";
inline constexpr const char* TEST_FONTS_NANUM_DIR = "/usr/share/fonts/truetype/nanum";

// The six DejaVu files of fonts-dejavu-core (upright Sans, Sans Mono and Serif,
// each regular and bold) and, when asked, NanumGothic regular and bold from
// fonts-nanum, which cover Korean. Other files in those folders (other DejaVu
// or Nanum packages) stay out, so matches do not depend on what else is
// installed. "sans-serif" and unknown families fall back to DejaVu Sans (then
// NanumGothic). Makes the set-up fontconfig's current configuration, so it also
// takes effect after fontconfig was first used; sets FONTCONFIG_FILE too.
void PinTestFonts(bool bWithKorean = false);

// The same with exactly these font files (absolute paths); the first one's
// family is the fallback.
void PinTestFontFiles(const std::vector<std::string>& asFiles);
