// Layer-internal: how the Direct3D objects report what they do not support.
#pragma once

#include "text_log.h"

// Logs a missing or refused feature once per call site, then stays quiet.
inline void D9LogOnce(bool* pbLogged, const char* pszWhat)
{
    TxtLogOnce(pbLogged, "d3d9", pszWhat);
}
