// The thread's last error code.
#include "w32_internal.h"

static DWORD g_dwLastError = 0;

DWORD WINAPI GetLastError(void)
{
    return g_dwLastError;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    g_dwLastError = dwErrCode;
}
