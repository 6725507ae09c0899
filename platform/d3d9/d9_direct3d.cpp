// The Direct3D object: device creation with the checks the real call makes.
#include <new>

#include "d9_device.h"
#include "d9_direct3d.h"
#include "d9_limits.h"
#include "d9_log.h"
#include "d9_unknown.h"
#include "w32_show.h"

const IID IID_IDirect3D9 = {0x81bdcbca, 0x64d4, 0x426d, {0xae, 0x8d, 0xad, 0x01, 0x47, 0xf4, 0x27, 0x5c}};

HRESULT STDMETHODCALLTYPE D9Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                                   DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                   IDirect3DDevice9** ppReturnedDeviceInterface)
{
    static bool bLoggedFullScreen = false, bLoggedFormat = false, bLoggedDepth = false, bLoggedType = false;

    if (ppReturnedDeviceInterface == nullptr)
        return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    if (pPresentationParameters == nullptr || Adapter != D3DADAPTER_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (DeviceType == D3DDEVTYPE_REF || DeviceType == D3DDEVTYPE_NULLREF) {
        D9LogOnce(&bLoggedType, "only the HAL device type is available");
        return D3DERR_NOTAVAILABLE;
    }
    if (DeviceType != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;

    // Exactly one vertex processing mode; a pure device needs hardware processing.
    const DWORD dwProcessing = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    if (dwProcessing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && dwProcessing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        dwProcessing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if ((BehaviorFlags & D3DCREATE_PUREDEVICE) && dwProcessing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;

    D3DPRESENT_PARAMETERS& pp = *pPresentationParameters;
    if (!pp.Windowed) {
        D9LogOnce(&bLoggedFullScreen, "full-screen devices are not supported");
        return D3DERR_INVALIDCALL;
    }
    // A windowed device takes no refresh rate and presents at most once per retrace.
    if (pp.FullScreen_RefreshRateInHz != 0)
        return D3DERR_INVALIDCALL;
    if (pp.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && pp.PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
        pp.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
        return D3DERR_INVALIDCALL;
    if (pp.SwapEffect != D3DSWAPEFFECT_DISCARD && pp.SwapEffect != D3DSWAPEFFECT_FLIP &&
        pp.SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    // A count the runtime cannot make fails, and the count it could make
    // comes back in its place: three, one for a copying swap chain.
    const UINT nMostBuffers = pp.SwapEffect == D3DSWAPEFFECT_COPY ? 1 : 3;
    if (pp.BackBufferCount > nMostBuffers) {
        pp.BackBufferCount = nMostBuffers;
        return D3DERR_INVALIDCALL;
    }
    if (pp.MultiSampleType != D3DMULTISAMPLE_NONE || pp.MultiSampleQuality != 0)
        return D3DERR_INVALIDCALL;
    if (pp.BackBufferFormat != D3DFMT_A8R8G8B8 && pp.BackBufferFormat != D3DFMT_X8R8G8B8 &&
        pp.BackBufferFormat != D3DFMT_UNKNOWN) {
        D9LogOnce(&bLoggedFormat, "back buffers are A8R8G8B8 or X8R8G8B8 only");
        return D3DERR_INVALIDCALL;
    }
    if (pp.EnableAutoDepthStencil) {
        D9LogOnce(&bLoggedDepth, "depth and stencil buffers are not supported");
        return D3DERR_INVALIDCALL;
    }

    // The device window, else the focus window; neither means off-screen.
    const HWND hWindow = pp.hDeviceWindow != NULL ? pp.hDeviceWindow : hFocusWindow;
    if (hWindow != NULL && W32WindowShowState(hWindow) == W32_SHOW_GONE)
        return D3DERR_INVALIDCALL;

    UINT nWidth = pp.BackBufferWidth, nHeight = pp.BackBufferHeight;
    if ((nWidth == 0 || nHeight == 0) && hWindow != NULL) {
        // A windowed back buffer of size 0 takes the client area's.
        RECT rect;
        if (GetClientRect(hWindow, &rect)) {
            if (nWidth == 0)
                nWidth = static_cast<UINT>(rect.right - rect.left);
            if (nHeight == 0)
                nHeight = static_cast<UINT>(rect.bottom - rect.top);
        }
    }
    if (nWidth == 0 || nHeight == 0 || nWidth > D9_MAX_SIDE || nHeight > D9_MAX_SIDE)
        return D3DERR_INVALIDCALL;

    D9Device* pDevice = nullptr;
    try {
        pDevice = new D9Device(this, hWindow, nWidth, nHeight, pp.PresentationInterval, pp.SwapEffect);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The real call reports what it chose back through the parameters.
    pp.BackBufferWidth = nWidth;
    pp.BackBufferHeight = nHeight;
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (pp.BackBufferCount == 0)
        pp.BackBufferCount = 1;
    *ppReturnedDeviceInterface = pDevice;
    return D3D_OK;
}

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion)
{
    // The debug runtime sets the top bit; any other version is refused.
    if ((SDKVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION)
        return nullptr;
    return new (std::nothrow) D9Direct3D();
}
