// The one-time log of missing or refused features, for the whole layer.
#include <cstdio>

#include "text_log.h"

void TxtLogOnce(bool* pbLogged, const char* pszLayer, const char* pszWhat)
{
    if (!*pbLogged) {
        *pbLogged = true;
        std::fprintf(stderr, "%s: %s\n", pszLayer, pszWhat);
    }
}
