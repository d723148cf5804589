/*
 * Serves class requests through instance providers. Load creates the provider's COM object from
 * its class identifier, initialises it with an IWbemServices proxy for a fresh local session, and
 * caches the resulting IWbemServices under machine folder, namespace and identifier. RunRequest
 * enters the session's machine, loads or reuses that provider, and calls it in a multithreaded
 * apartment with the client's impersonation level. ProviderEnumerate and ProviderGetObject pass
 * the provider a CollectSink, which copies each indicated object into an Instance. They then
 * settle the result from both the call's return value and the status sent to SetStatus.
 */
#include "platform/wmi/provider.h"

#include <map>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/com/com.h"
#include "platform/wmi/objects.h"
#include "platform/wmi/security.h"

namespace plat::wmi {

using namespace win;

namespace {

// Initialisation succeeds only if the provider reports exactly WBEM_S_INITIALIZED through
// SetStatus; a provider that never calls SetStatus counts as not initialised.
class InitSink final : public ComObject<IWbemProviderInitSink> {
  public:
    HRESULT SetStatus(LONG status, LONG) override {
        status_ = status;
        called_ = true;
        return S_OK;
    }
    bool Initialized() const { return called_ && status_ == WBEM_S_INITIALIZED; }

  private:
    LONG status_ = 0;
    bool called_ = false;
};

// Collects what a provider indicates, converted back to our instances.
class CollectSink final : public ComObject<IWbemObjectSink> {
  public:
    HRESULT Indicate(LONG count, IWbemClassObject** objects) override {
        // A negative count, or a positive count with no array, is rejected before any object is
        // read.
        if (count < 0 || (count > 0 && !objects)) return WBEM_E_INVALID_PARAMETER;
        std::lock_guard lock(mutex_);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IPlatformObject> own;
            // A foreign object or a class object ends this batch with WBEM_E_INVALID_OBJECT, but
            // items already added from earlier in the same array stay collected.
            if (!objects[i] ||
                FAILED(objects[i]->QueryInterface(IPlatformObject::kIid, own.VoidAddress())) ||
                !own->ObjectInstance())
                return WBEM_E_INVALID_OBJECT;
            items_.push_back(std::make_shared<Instance>(*own->ObjectInstance()));
        }
        return S_OK;
    }
    HRESULT SetStatus(LONG, HRESULT result, const char*, IWbemClassObject*) override {
        std::lock_guard lock(mutex_);
        status_ = result;
        statusSet_ = true;
        return S_OK;
    }
    std::vector<InstancePtr> Take() {
        std::lock_guard lock(mutex_);
        // Moving out leaves the vector empty, so a second Take returns nothing.
        return std::move(items_);
    }
    // The status the provider sent, else what its call returned.
    HRESULT Status(HRESULT returned) {
        std::lock_guard lock(mutex_);
        // A failed call wins over any status sent: returned WBEM_E_FAILED with status S_OK gives
        // WBEM_E_FAILED, while returned S_OK with status WBEM_E_NOT_FOUND gives WBEM_E_NOT_FOUND.
        if (FAILED(returned)) return returned;
        return statusSet_ ? status_ : returned;
    }

  private:
    std::mutex mutex_;
    std::vector<InstancePtr> items_;
    HRESULT status_ = S_OK;
    bool statusSet_ = false;
};

// One provider object per machine, namespace and class identifier, initialised once and kept
// for the life of the process, as the service keeps a loaded provider.
std::mutex& LoadMutex() {
    // Allocated once and never freed, so it is not destroyed along with other statics at exit.
    static auto* m = new std::mutex;
    return *m;
}
std::map<std::string, ComPtr<IWbemServices>>& LoadedProviders() {
    static auto* m = new std::map<std::string, ComPtr<IWbemServices>>;
    return *m;
}

HRESULT Load(const Session& session, const std::string& clsidText, ComPtr<IWbemServices>& out) {
    // Namespace and identifier are upper-cased, so "root\cimv2" and "ROOT\CIMV2" share one entry;
    // the folder text is kept as it is.
    std::string key = session.Target()->Folder().string() + "|" + AnsiUpper(session.Namespace()) +
                      "|" + AnsiUpper(clsidText);
    // The lock is held across creation and Initialize, so two threads asking for one key never
    // create two providers; it also serialises loads of different providers.
    std::lock_guard lock(LoadMutex());
    if (auto loaded = LoadedProviders().find(key); loaded != LoadedProviders().end()) {
        out = loaded->second;
        return S_OK;
    }
    auto clsid = ParseGuid(clsidText);
    if (!clsid) return WBEM_E_INVALID_PROVIDER_REGISTRATION;
    plat::com::Apartment apartment(COINIT_MULTITHREADED);
    ComPtr<IWbemProviderInit> init;
    if (FAILED(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemProviderInit,
                                init.VoidAddress())))
        return WBEM_E_PROVIDER_LOAD_FAILURE;
    SessionPtr own;
    // The provider is given its own session on machine "." in the same namespace, not the caller's
    // session.
    if (HRESULT hr = Session::Connect(".", session.Namespace(), own); FAILED(hr)) return hr;
    ComPtr<IWbemServices> nspace = ComPtr<IWbemServices>::Attach(NewServices(own));
    auto sink = ComPtr<InitSink>(new InitSink);
    HRESULT hr = init->Initialize(nullptr, 0, session.Namespace().c_str(), nullptr, nspace.Get(),
                                  nullptr, sink.Get());
    // Nothing is cached on failure, so the next request for this key tries to load again.
    if (FAILED(hr) || !sink->Initialized()) return WBEM_E_PROVIDER_LOAD_FAILURE;
    ComPtr<IWbemServices> services;
    if (FAILED(init.As(services))) return WBEM_E_PROVIDER_LOAD_FAILURE;
    LoadedProviders().emplace(key, services);
    out = services;
    return S_OK;
}

// A request runs on the provider's machine, as the calling client.
template <class Call>
HRESULT RunRequest(const Session& session, const std::string& clsid, Call&& call) {
    // The machine scope comes first so that Load runs against the session's machine; the apartment
    // and the client's impersonation then cover only the call itself.
    MachineScope scope(session.Target());
    ComPtr<IWbemServices> provider;
    if (HRESULT hr = Load(session, clsid, provider); FAILED(hr)) return hr;
    plat::com::Apartment apartment(COINIT_MULTITHREADED);
    ClientCall client(session.impersonationLevel);
    return call(provider.Get());
}

}  // namespace

HRESULT ProviderEnumerate(const Session& session, const ClassPtr& cls, const std::string& clsid,
                          EnumResult& out) {
    return RunRequest(session, clsid, [&](IWbemServices* provider) {
        auto sink = ComPtr<CollectSink>(new CollectSink);
        // Items are moved to out even when the call fails, so whatever was indicated before the
        // failure stays in out; a failing status still fails the request.
        HRESULT hr = provider->CreateInstanceEnumAsync(cls->name.c_str(), 0, nullptr, sink.Get());
        for (auto& i : sink->Take()) out.items.push_back(std::move(i));
        HRESULT status = sink->Status(hr);
        // Success codes other than S_OK collapse to S_OK.
        return FAILED(status) ? status : S_OK;
    });
}

HRESULT ProviderGetObject(const Session& session, const ClassPtr&, const std::string& clsid,
                          const std::string& path, InstancePtr& out) {
    // Cleared first, so a failed request never leaves an earlier result in out.
    out.reset();
    return RunRequest(session, clsid, [&](IWbemServices* provider) {
        auto sink = ComPtr<CollectSink>(new CollectSink);
        // Paths are held as UTF-8 here; the provider receives ANSI text.
        std::string ansi = Utf8ToAnsi(path);
        HRESULT hr = provider->GetObjectAsync(ansi.c_str(), 0, nullptr, sink.Get());
        auto items = sink->Take();
        HRESULT status = sink->Status(hr);
        if (FAILED(status)) return status;
        // A provider that succeeds without indicating anything yields WBEM_E_NOT_FOUND; if it
        // indicates several objects, only the first is used.
        if (items.empty()) return WBEM_E_NOT_FOUND;
        out = items.front();
        return S_OK;
    });
}

}  // namespace plat::wmi
