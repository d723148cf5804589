/*
 * Makes provider objects for the WMI service and keeps the server's lock balance. Each
 * CreateInstance builds a new COptionDeviceProvider and returns only the interface asked for,
 * while the factory counts its own references and deletes itself when the last one is released.
 */
#include "hwlib/extras/option_device_factory.h"

#include <new>

#include "hwlib/extras/option_device_provider.h"

namespace kal::extras {

using namespace win;

namespace {

std::atomic<LONG> gLockCount{0};

}  // namespace

LONG ServerLockCount() {
    return gLockCount.load();
}

HRESULT COptionDeviceFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The factory has a single base, so both interfaces are answered with the same pointer.
    if (!(riid == IID_IUnknown) && !(riid == IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG COptionDeviceFactory::AddRef() {
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG COptionDeviceFactory::Release() {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

HRESULT COptionDeviceFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    auto* provider = new (std::nothrow) COptionDeviceProvider;
    if (!provider) return E_OUTOFMEMORY;
    // Held for the question, so that a provider without the interface goes at once.
    provider->AddRef();
    HRESULT hr = provider->QueryInterface(riid, ppv);
    // On success QueryInterface added the caller's reference, so the count runs 1, 2, then 1; on
    // failure it goes from 1 to 0 and the provider is deleted here.
    provider->Release();
    return hr;
}

HRESULT COptionDeviceFactory::LockServer(BOOL fLock) {
    if (fLock)
        ++gLockCount;
    else
        --gLockCount;
    return S_OK;
}

}  // namespace kal::extras
