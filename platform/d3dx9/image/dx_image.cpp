// Image files for textures.
#include "dx_image.h"

bool DXDecodeImageFile(const char*, DXImage* pImage)
{
    if (pImage) *pImage = DXImage{};
    return false;
}

void DXApplyColorKey(DXImage*, std::uint32_t) {}

void DXFitImage(const DXImage&, std::uint32_t, std::uint32_t, void*, std::size_t) {}
