// Files made and read at test time: raw bytes, PNG and JPEG pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when it cannot be read.
Bytes ReadBytes(const std::string& strPath);
bool WriteBytes(const std::string& strPath, const Bytes& data);

// An 8-bit RGBA PNG file of the texels (0xAARRGGBB, rows without padding).
bool WritePng(const std::string& strPath, int nWidth, int nHeight, const std::vector<std::uint32_t>& aTexels);

// A baseline JPEG of nWidth x nHeight whose pixel (x, y) is rgbAt(x, y) as
// 0x00RRGGBB, or, when bGrey, one grey channel taken from the low byte.
Bytes EncodeJpeg(std::uint32_t nWidth, std::uint32_t nHeight, bool bGrey,
                 const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& rgbAt, int nQuality = 90);
