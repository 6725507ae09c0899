// Error codes, stock objects, standard icons and cursors, and the command line.
#include "w32_internal.h"

static DWORD g_dwLastError = 0;

void W32SetLastError(DWORD dwError)
{
    g_dwLastError = dwError;
}

DWORD WINAPI GetLastError(void)
{
    return g_dwLastError;
}

std::string W32JoinCommandLine(int argc, char** argv)
{
    std::string sLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            sLine += ' ';
        sLine += argv[i];
    }
    return sLine;
}
