// Error codes, stock objects, standard icons and cursors, text and the command line.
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

void WINAPI SetLastError(DWORD dwErrCode)
{
    g_dwLastError = dwErrCode;
}

// Stock objects and the system's icons and cursors are pseudo handles: nothing
// draws them, but they must be distinct and non-null.
#define W32_STOCK_BASE ((ULONG_PTR)0x00030000)
#define W32_ICON_BASE ((ULONG_PTR)0x00040000)
#define W32_CURSOR_BASE ((ULONG_PTR)0x00050000)

HGDIOBJ WINAPI GetStockObject(int i)
{
    if (i < WHITE_BRUSH || i > NULL_BRUSH)
        return NULL;
    return reinterpret_cast<HGDIOBJ>(W32_STOCK_BASE + static_cast<ULONG_PTR>(i));
}

// The system's resources live in a fixed numeric range; a program's own
// (hInstance non-null) would come from its resource section, which we lack.
static ULONG_PTR W32SystemResource(HINSTANCE hInstance, LPCSTR lpName, ULONG_PTR nFirst, ULONG_PTR nLast)
{
    const ULONG_PTR nId = reinterpret_cast<ULONG_PTR>(lpName);
    if (hInstance != NULL || !IS_INTRESOURCE(lpName) || nId < nFirst || nId > nLast) {
        W32SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return nId;
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    const ULONG_PTR nId = W32SystemResource(hInstance, lpIconName, 32512, 32518);
    return nId ? reinterpret_cast<HICON>(W32_ICON_BASE + nId) : NULL;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    const ULONG_PTR nId = W32SystemResource(hInstance, lpCursorName, 32512, 32651);
    return nId ? reinterpret_cast<HCURSOR>(W32_CURSOR_BASE + nId) : NULL;
}

// Quotes an argument so that the Windows start-up rules split it back out:
// backslashes are literal unless they precede a quote.
static void W32AppendArgument(std::string* psLine, const std::string& sArg)
{
    if (!sArg.empty() && sArg.find_first_of(" \t\"") == std::string::npos) {
        *psLine += sArg;
        return;
    }
    *psLine += '"';
    size_t nBackslashes = 0;
    for (char c : sArg) {
        if (c == '\\') {
            nBackslashes++;
            continue;
        }
        if (c == '"')
            psLine->append(nBackslashes * 2 + 1, '\\');
        else
            psLine->append(nBackslashes, '\\');
        nBackslashes = 0;
        *psLine += c;
    }
    psLine->append(nBackslashes * 2, '\\');
    *psLine += '"';
}

std::string W32JoinCommandLine(int argc, char** argv)
{
    std::string sLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            sLine += ' ';
        W32AppendArgument(&sLine, argv[i]);
    }
    return sLine;
}
