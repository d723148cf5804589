/*
 * Serves the option-device classes to the WMI service. Initialize keeps a reference to the
 * namespace, which later requests use to read class definitions. CreateInstanceEnumAsync and
 * GetObjectAsync impersonate the client, look the class up among the served ones and pass a
 * Request to the shared enumeration or retrieval code, reporting the outcome to the sink. The
 * remaining IWbemServices methods only return WBEM_E_NOT_SUPPORTED. A process-wide count of live
 * providers rises in the constructor and falls in the destructor.
 */
#include "hwlib/extras/option_device_provider.h"

#include "hwlib/extras/option_device_classes.h"

namespace kal::extras {

using namespace win;

namespace {

// Raised by the constructor and lowered by the destructor, which may run on different request
// threads.
std::atomic<LONG> gObjectCount{0};

}  // namespace

LONG ProviderObjectCount() {
    return gObjectCount.load();
}

COptionDeviceProvider::COptionDeviceProvider() {
    ++gObjectCount;
}

COptionDeviceProvider::~COptionDeviceProvider() {
    // Null when Initialize never ran; otherwise this is the reference Initialize took.
    if (namespace_) namespace_->Release();
    --gObjectCount;
}

HRESULT COptionDeviceProvider::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown goes through the IWbemProviderInit base, so every IUnknown query yields the same
    // pointer.
    if (riid == IID_IWbemServices)
        *ppv = static_cast<IWbemServices*>(this);
    else if (riid == IID_IUnknown || riid == IID_IWbemProviderInit)
        *ppv = static_cast<IWbemProviderInit*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG COptionDeviceProvider::AddRef() {
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG COptionDeviceProvider::Release() {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

HRESULT COptionDeviceProvider::Initialize(const char*, LONG, const char*, const char*,
                                          IWbemServices* pNamespace, IWbemContext*,
                                          IWbemProviderInitSink* pInitSink) {
    // The new reference is taken before the old one is dropped, so re-initialising with the same
    // namespace never lets its count reach zero in between.
    if (pNamespace) pNamespace->AddRef();
    // The service initialises an object once; a repeat must not leak the earlier reference.
    if (namespace_) namespace_->Release();
    namespace_ = pNamespace;
    // Initialisation finishes within the call, so the sink is told at once.
    if (pInitSink) pInitSink->SetStatus(WBEM_S_INITIALIZED, 0);
    return WBEM_S_NO_ERROR;
}

HRESULT COptionDeviceProvider::CreateInstanceEnumAsync(const char* strClass, LONG,
                                                       IWbemContext* pCtx,
                                                       IWbemObjectSink* pResponseHandler) {
    ClientImpersonation client;
    // Impersonation comes before the parameter checks, so a refused client gets access denied even
    // with no namespace; the sink, when present, also gets that final status.
    if (!client.Begin()) {
        if (pResponseHandler)
            pResponseHandler->SetStatus(WBEM_STATUS_COMPLETE, WBEM_E_ACCESS_DENIED, nullptr,
                                        nullptr);
        return WBEM_E_ACCESS_DENIED;
    }
    // Without Initialize there is no namespace from which builders can read class definitions.
    if (!pResponseHandler || !namespace_) return WBEM_E_INVALID_PARAMETER;
    const ServedClass* cls = strClass ? FindServedClass(strClass) : nullptr;
    // A null or unknown class name (matched with letter case) ends in success with no instances:
    // the sink sees only the completion status.
    if (!cls) {
        pResponseHandler->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr);
        return WBEM_S_NO_ERROR;
    }
    // `client` lives until the enumeration returns, so the whole reading and every Indicate run
    // under the client's identity.
    Request request{namespace_, cls->name, pCtx, false};
    return EnumerateInstances(*cls, request, pResponseHandler);
}

HRESULT COptionDeviceProvider::GetObjectAsync(const char* strObjectPath, LONG, IWbemContext* pCtx,
                                              IWbemObjectSink* pResponseHandler) {
    // Here the parameters are checked first; impersonation happens inside GetInstanceByPath, after
    // the path is parsed.
    if (!strObjectPath || !pResponseHandler || !namespace_) return WBEM_E_INVALID_PARAMETER;
    ClientImpersonation client;
    IWbemClassObject* instance = nullptr;
    HRESULT status = GetInstanceByPath(strObjectPath, pCtx, client, &instance);
    // Only S_OK counts as found. Access denied passes through, and every other result, from a
    // malformed path to a failed build, is reported as WBEM_E_NOT_FOUND.
    if (status == S_OK) {
        pResponseHandler->Indicate(1, &instance);
        // Drops the reference the retrieval handed over, once the sink has been given the
        // instance.
        instance->Release();
        status = WBEM_S_NO_ERROR;
    } else if (status != WBEM_E_ACCESS_DENIED) {
        status = WBEM_E_NOT_FOUND;
    }
    pResponseHandler->SetStatus(WBEM_STATUS_COMPLETE, status, nullptr, nullptr);
    return status;
}

HRESULT COptionDeviceProvider::GetInstanceByPath(const char* path, IWbemContext* ctx,
                                                 ClientImpersonation& client,
                                                 IWbemClassObject** out) {
    *out = nullptr;
    ParsedPath parsed;
    // A malformed path fails before impersonation starts; the caller turns WBEM_E_FAILED into not
    // found.
    if (!ParseObjectPath(path, parsed)) return WBEM_E_FAILED;
    // The caller's `client` keeps the impersonation after this returns, until GetObjectAsync has
    // sent the instance.
    if (!client.Begin()) return WBEM_E_ACCESS_DENIED;
    const ServedClass* cls = FindServedClass(parsed.className);
    if (!cls) return WBEM_E_NOT_FOUND;
    Request request{namespace_, cls->name, ctx, true};
    HRESULT hr = RetrieveInstance(*cls, request, parsed.key, out);
    // A reading that ends other than Done yields WBEM_E_NOT_FOUND even after an instance was
    // built. Any result but S_OK, success codes included, releases that instance so that *out is
    // null.
    if (hr != S_OK && *out) {
        (*out)->Release();
        *out = nullptr;
    }
    return hr;
}

// This method and the IWbemServices methods after it refuse with WBEM_E_NOT_SUPPORTED; the
// synchronous GetObject is among them, while GetObjectAsync is served.
HRESULT COptionDeviceProvider::OpenNamespace(const char*, LONG, IWbemContext*, IWbemServices**,
                                             IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::CancelAsyncCall(IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::QueryObjectSink(LONG, IWbemObjectSink**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::GetObject(const char*, LONG, IWbemContext*, IWbemClassObject**,
                                         IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::PutClassAsync(IWbemClassObject*, LONG, IWbemContext*,
                                             IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::DeleteClass(const char*, LONG, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::DeleteClassAsync(const char*, LONG, IWbemContext*,
                                                IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::CreateClassEnum(const char*, LONG, IWbemContext*,
                                               IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::CreateClassEnumAsync(const char*, LONG, IWbemContext*,
                                                    IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::PutInstance(IWbemClassObject*, LONG, IWbemContext*,
                                           IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*,
                                                IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::DeleteInstance(const char*, LONG, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::DeleteInstanceAsync(const char*, LONG, IWbemContext*,
                                                   IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::CreateInstanceEnum(const char*, LONG, IWbemContext*,
                                                  IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::ExecQuery(const char*, const char*, LONG, IWbemContext*,
                                         IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::ExecQueryAsync(const char*, const char*, LONG, IWbemContext*,
                                              IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::ExecNotificationQuery(const char*, const char*, LONG, IWbemContext*,
                                                     IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::ExecNotificationQueryAsync(const char*, const char*, LONG,
                                                          IWbemContext*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::ExecMethod(const char*, const char*, LONG, IWbemContext*,
                                          IWbemClassObject*, IWbemClassObject**,
                                          IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT COptionDeviceProvider::ExecMethodAsync(const char*, const char*, LONG, IWbemContext*,
                                               IWbemClassObject*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}

}  // namespace kal::extras
