// Picture files read whole with libpng and libjpeg, as they stand on disk:
// what the game loads, for the tests to hold its frames and files to.
#pragma once

#include <string>

#include "image.h"

// What a file says of its own coding.
struct PictureFacts {
    bool bAlpha = false;        // PNG: the file has an alpha channel
    bool bProgressive = false;  // JPEG: progressive, not sequential
    bool bArithmetic = false;   // JPEG: arithmetic, not Huffman coding
    int nComponents = 0;        // JPEG: colour channels in the file
    int nPrecision = 0;         // JPEG: bits per sample
};

// A PNG or a JPEG, told apart by the name's ending, decoded to 0xAARRGGBB
// (a JPEG opaque); false, with the file and the reason in *psWhy, when it
// cannot be read.
bool LoadPicture(const std::string& sPath, Image* pImage, std::string* psWhy, PictureFacts* pFacts = nullptr);
