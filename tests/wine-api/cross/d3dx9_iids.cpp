// D3DX's interface IDs, which no import library carries: a Windows program
// defines them itself, in one file, through initguid.h.
#include <initguid.h>

#include <d3dx9.h>
