// Layer-internal: how the Win32 layer reports what it does not support.
#pragma once

#include "text_log.h"

// Logs a missing or refused feature once per call site, then stays quiet.
inline void W32LogOnce(bool* pbLogged, const char* pszWhat)
{
    TxtLogOnce(pbLogged, "win32", pszWhat);
}
