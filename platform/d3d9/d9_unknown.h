// Layer-internal: COM identity for the Direct3D and D3DX objects.
#pragma once

#include "windows.h"

bool D9SameIid(REFIID a, REFIID b);
bool D9IsUnknown(REFIID riid);
