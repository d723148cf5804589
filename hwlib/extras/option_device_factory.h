// COptionDeviceFactory: makes provider objects for the WMI service, and the server's lock count.
#pragma once

#include <atomic>

#include "platform/com/unknown.h"

namespace kal::extras {

// {AC3AE1FB-8B6D-4700-8405-8F61908C1F70}: the one class this server answers for.
inline constexpr win::CLSID CLSID_OptionDeviceProvider =
    plat::ConstGuid("{AC3AE1FB-8B6D-4700-8405-8F61908C1F70}");

// The balance of LockServer calls; it may go below zero, which also keeps the module loaded.
win::LONG ServerLockCount();

class COptionDeviceFactory final : public win::IClassFactory {
  public:
    COptionDeviceFactory() = default;
    COptionDeviceFactory(const COptionDeviceFactory&) = delete;
    COptionDeviceFactory& operator=(const COptionDeviceFactory&) = delete;

    win::HRESULT QueryInterface(win::REFIID riid, void** ppv) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;
    win::HRESULT CreateInstance(win::IUnknown* pUnkOuter, win::REFIID riid, void** ppv) override;
    win::HRESULT LockServer(win::BOOL fLock) override;

  private:
    ~COptionDeviceFactory() = default;

    std::atomic<win::ULONG> refs_{0};
};

}  // namespace kal::extras
