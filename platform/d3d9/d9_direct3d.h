// Layer-internal: the Direct3D object, which makes devices.
#pragma once

#include "d3d9.h"
#include "d9_unknown.h"

// Implements only device creation here and leaves the rest of IDirect3D9 to the D9Unknown base.
class D9Direct3D final : public D9Unknown<IDirect3D9, IID_IDirect3D9> {
public:
    // On success the caller owns the reference stored in ppReturnedDeviceInterface and must
    // Release it.
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                           D3DPRESENT_PARAMETERS* pPresentationParameters,
                                           IDirect3DDevice9** ppReturnedDeviceInterface) override;
};
