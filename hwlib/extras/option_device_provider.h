// COptionDeviceProvider: the WMI instance provider of the option-device classes. The service
// initialises it with the namespace it serves, then asks it to enumerate a class or to fetch one
// instance by path; every other operation is refused.
#pragma once

#include <atomic>

#include "hwlib/extras/request.h"
#include "platform/wmi/wbemcli.h"

namespace kal::extras {

// Live provider objects in this process; the module stays loaded while there are any.
win::LONG ProviderObjectCount();

// Both bases share one reference count, refs_. Requests arrive through IWbemServices and setup
// through IWbemProviderInit, whose base also answers IUnknown.
class COptionDeviceProvider final : public win::IWbemServices, public win::IWbemProviderInit {
  public:
    // Adds one to ProviderObjectCount. References start at zero, so whoever creates the object
    // must AddRef it, as the factory does before its QueryInterface.
    COptionDeviceProvider();
    // Refused because a copy would hold namespace_ without its own reference and start a second
    // count.
    COptionDeviceProvider(const COptionDeviceProvider&) = delete;
    COptionDeviceProvider& operator=(const COptionDeviceProvider&) = delete;

    // Answers IWbemServices, IWbemProviderInit and IUnknown; anything else gets E_NOINTERFACE with
    // *ppv null.
    win::HRESULT QueryInterface(win::REFIID riid, void** ppv) override;
    // A relaxed increment is enough here; Release uses acquire-release so that the deleting thread
    // sees every other thread's writes.
    win::ULONG AddRef() override;
    win::ULONG Release() override;

    // Uses only pNamespace and pInitSink; the user, flags, namespace name, locale and context are
    // ignored. A repeated call replaces the namespace it holds.
    win::HRESULT Initialize(const char* wszUser, win::LONG lFlags, const char* wszNamespace,
                            const char* wszLocale, win::IWbemServices* pNamespace,
                            win::IWbemContext* pCtx,
                            win::IWbemProviderInitSink* pInitSink) override;

    // Enumerates one served class through the sink; the flags are ignored, and the context is
    // passed to each class-definition read.
    win::HRESULT CreateInstanceEnumAsync(const char* strClass, win::LONG lFlags,
                                         win::IWbemContext* pCtx,
                                         win::IWbemObjectSink* pResponseHandler) override;
    // Retrieves one instance named by an object path; the status goes both to the sink's
    // completion and to the return value.
    win::HRESULT GetObjectAsync(const char* strObjectPath, win::LONG lFlags,
                                win::IWbemContext* pCtx,
                                win::IWbemObjectSink* pResponseHandler) override;

    // From here on the members only return WBEM_E_NOT_SUPPORTED.
    win::HRESULT OpenNamespace(const char*, win::LONG, win::IWbemContext*, win::IWbemServices**,
                               win::IWbemCallResult**) override;
    win::HRESULT CancelAsyncCall(win::IWbemObjectSink*) override;
    win::HRESULT QueryObjectSink(win::LONG, win::IWbemObjectSink**) override;
    win::HRESULT GetObject(const char*, win::LONG, win::IWbemContext*, win::IWbemClassObject**,
                           win::IWbemCallResult**) override;
    win::HRESULT PutClass(win::IWbemClassObject*, win::LONG, win::IWbemContext*,
                          win::IWbemCallResult**) override;
    win::HRESULT PutClassAsync(win::IWbemClassObject*, win::LONG, win::IWbemContext*,
                               win::IWbemObjectSink*) override;
    win::HRESULT DeleteClass(const char*, win::LONG, win::IWbemContext*,
                             win::IWbemCallResult**) override;
    win::HRESULT DeleteClassAsync(const char*, win::LONG, win::IWbemContext*,
                                  win::IWbemObjectSink*) override;
    win::HRESULT CreateClassEnum(const char*, win::LONG, win::IWbemContext*,
                                 win::IEnumWbemClassObject**) override;
    win::HRESULT CreateClassEnumAsync(const char*, win::LONG, win::IWbemContext*,
                                      win::IWbemObjectSink*) override;
    win::HRESULT PutInstance(win::IWbemClassObject*, win::LONG, win::IWbemContext*,
                             win::IWbemCallResult**) override;
    win::HRESULT PutInstanceAsync(win::IWbemClassObject*, win::LONG, win::IWbemContext*,
                                  win::IWbemObjectSink*) override;
    win::HRESULT DeleteInstance(const char*, win::LONG, win::IWbemContext*,
                                win::IWbemCallResult**) override;
    win::HRESULT DeleteInstanceAsync(const char*, win::LONG, win::IWbemContext*,
                                     win::IWbemObjectSink*) override;
    win::HRESULT CreateInstanceEnum(const char*, win::LONG, win::IWbemContext*,
                                    win::IEnumWbemClassObject**) override;
    win::HRESULT ExecQuery(const char*, const char*, win::LONG, win::IWbemContext*,
                           win::IEnumWbemClassObject**) override;
    win::HRESULT ExecQueryAsync(const char*, const char*, win::LONG, win::IWbemContext*,
                                win::IWbemObjectSink*) override;
    win::HRESULT ExecNotificationQuery(const char*, const char*, win::LONG, win::IWbemContext*,
                                       win::IEnumWbemClassObject**) override;
    win::HRESULT ExecNotificationQueryAsync(const char*, const char*, win::LONG, win::IWbemContext*,
                                            win::IWbemObjectSink*) override;
    win::HRESULT ExecMethod(const char*, const char*, win::LONG, win::IWbemContext*,
                            win::IWbemClassObject*, win::IWbemClassObject**,
                            win::IWbemCallResult**) override;
    win::HRESULT ExecMethodAsync(const char*, const char*, win::LONG, win::IWbemContext*,
                                 win::IWbemClassObject*, win::IWbemObjectSink*) override;

  private:
    // Private, so the object ends only when Release reaches zero; destruction releases the
    // namespace and lowers ProviderObjectCount.
    ~COptionDeviceProvider();
    // The instance named by a path into *out: S_OK, WBEM_E_ACCESS_DENIED when the client was
    // refused, any other failure when there is no such instance.
    win::HRESULT GetInstanceByPath(const char* path, win::IWbemContext* ctx,
                                   ClientImpersonation& client, win::IWbemClassObject** out);

    // Zero right after construction; Release deletes the object when it brings the count from 1 to
    // 0.
    std::atomic<win::ULONG> refs_{0};
    // An owned reference from Initialize; while it is null, the served requests end without
    // reading anything.
    win::IWbemServices* namespace_ = nullptr;
};

}  // namespace kal::extras
