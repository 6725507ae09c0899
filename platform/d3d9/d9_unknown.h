// Layer-internal: COM identity and reference counting for the Direct3D and
// D3DX objects, written once for all of them.
#pragma once

#include "d3d9.h"

bool D9SameIid(REFIID a, REFIID b);
bool D9IsUnknown(REFIID riid);

// An object that implements Interface and answers QueryInterface for
// IUnknown and riidInterface only. It starts with one reference, which its
// creator hands out; the last Release deletes it.
template <typename Interface, const IID& riidInterface>
class D9Unknown : public Interface {
public:
    D9Unknown(const D9Unknown&) = delete;
    D9Unknown& operator=(const D9Unknown&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) final
    {
        if (ppvObject == nullptr)
            return E_POINTER;
        *ppvObject = nullptr;
        if (!D9IsUnknown(riid) && !D9SameIid(riid, riidInterface))
            return E_NOINTERFACE;
        AddRef();
        *ppvObject = static_cast<Interface*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() final { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() final
    {
        const ULONG nRefs = --m_nRefs;
        if (nRefs == 0)
            delete this;
        return nRefs;
    }

protected:
    D9Unknown() = default;

private:
    ULONG m_nRefs = 1;
};

// Hands out another reference to pObject, as the Get* methods do.
template <typename Object, typename Interface>
HRESULT D9ShareReference(Object* pObject, Interface** ppOut)
{
    if (ppOut == nullptr)
        return D3DERR_INVALIDCALL;
    pObject->AddRef();
    *ppOut = pObject;
    return D3D_OK;
}
