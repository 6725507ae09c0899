// Layer extension for tests and benchmarks: a device made without any window
// presents into memory. Not part of the Direct3D 9 API.
#pragma once

#include <cstdint>

#include "d3d9.h"

// The frame shown by the last Present (A8R8G8B8, rows of *pnWidth texels, no
// padding), or null before the first Present. Valid until the next Present or
// the device's release. Also answers for a windowed device.
const std::uint32_t* D9PresentedFrame(IDirect3DDevice9* pDevice, int* pnWidth, int* pnHeight);

// How many times Present has succeeded on this device.
unsigned D9PresentCount(IDirect3DDevice9* pDevice);
