// Window classes: registered by name, found by name or atom.
#include <map>
#include <memory>
#include <new>
#include <string>

#include "w32_internal.h"
#include "w32_log.h"

static std::map<std::string, std::unique_ptr<W32Class>> g_mapClasses;  // key: lower-case name
static ATOM g_nNextAtom = 0xC000;                                       // the range Windows gives registered classes

static std::string W32ClassKey(LPCSTR lpszName)
{
    // Class names compare without regard to case.
    std::string sKey(lpszName);
    for (char& c : sKey)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return sKey;
}

W32Class* W32FindClass(LPCSTR lpszName)
{
    if (lpszName == NULL)
        return nullptr;
    if (IS_INTRESOURCE(lpszName)) {
        // An atom from RegisterClassExA in place of the name.
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(lpszName));
        for (auto& [sKey, pClass] : g_mapClasses)
            if (pClass->atom == atom)
                return pClass.get();
        return nullptr;
    }
    // Compared in place rather than through a key made for the search, which
    // would need memory.
    for (auto& [sKey, pClass] : g_mapClasses) {
        std::size_t i = 0;
        while (i < sKey.size() && lpszName[i] != '\0' &&
               sKey[i] == (lpszName[i] >= 'A' && lpszName[i] <= 'Z' ? lpszName[i] - 'A' + 'a' : lpszName[i]))
            i++;
        if (i == sKey.size() && lpszName[i] == '\0')
            return pClass.get();
    }
    return nullptr;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx)
{
    if (lpwcx == NULL || lpwcx->cbSize != sizeof(WNDCLASSEXA) || lpwcx->lpfnWndProc == NULL ||
        lpwcx->lpszClassName == NULL || IS_INTRESOURCE(lpwcx->lpszClassName) || lpwcx->lpszClassName[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpwcx->lpszMenuName != NULL) {
        static bool bLogged = false;
        W32LogOnce(&bLogged, "window classes cannot have menus");
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    try {
        const std::string sKey = W32ClassKey(lpwcx->lpszClassName);
        if (g_mapClasses.count(sKey)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
        auto pClass = std::make_unique<W32Class>();
        pClass->wc = *lpwcx;
        pClass->sName = lpwcx->lpszClassName;
        pClass->wc.lpszClassName = pClass->sName.c_str();
        pClass->atom = g_nNextAtom;
        const ATOM atom = pClass->atom;
        g_mapClasses.emplace(sKey, std::move(pClass));
        g_nNextAtom++;
        return atom;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance)
{
    W32Class* pClass = W32FindClass(lpClassName);
    if (pClass == nullptr || (hInstance != NULL && pClass->wc.hInstance != hInstance)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (pClass->nWindows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Found by its atom or its name, the class is erased by identity, which
    // needs no key made.
    for (auto it = g_mapClasses.begin(); it != g_mapClasses.end(); ++it)
        if (it->second.get() == pClass) {
            g_mapClasses.erase(it);
            break;
        }
    return TRUE;
}

void W32ForgetClasses()
{
    g_mapClasses.clear();
}
