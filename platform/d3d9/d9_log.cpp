// The one-time log of missing or refused features.
#include <cstdio>

#include "d9_log.h"

void D9LogOnce(bool* pbLogged, const char* pszWhat)
{
    if (!*pbLogged) {
        *pbLogged = true;
        std::fprintf(stderr, "d3d9: %s\n", pszWhat);
    }
}
