// Layer-internal: how the D3DX objects report what they do not support.
#pragma once

#include "text_log.h"

// Logs a missing or refused feature once per call site, then stays quiet.
inline void DXLogOnce(bool* pbLogged, const char* pszWhat)
{
    TxtLogOnce(pbLogged, "d3dx9", pszWhat);
}
