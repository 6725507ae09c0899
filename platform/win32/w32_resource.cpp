// Stock objects and the system's icons and cursors.
#include "w32_internal.h"

// Pseudo handles: nothing draws them, but they must be distinct and non-null.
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
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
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
