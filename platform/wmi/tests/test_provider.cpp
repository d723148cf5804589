// An instance provider for the tests: serves Test_Device ("1" to the count its machine's
// wmi/test_devices.txt holds) and records what each request saw in its machine's journal.
#include <fstream>
#include <string>

#include "platform/com/server.h"
#include "platform/machine/machine.h"
#include "platform/wmi/security.h"
#include "platform/wmi/wbemcli.h"

namespace {

using namespace win;

// The CLSID under which this module hands out Provider objects.
constexpr CLSID kProvider = plat::ConstGuid("{3C1E5A7B-9D2F-4B6A-8E0C-1F2A3B4C5D6E}");
// Its objects count is raised by each Provider constructor and lowered by each destructor;
// DllCanUnloadNow answers from it.
plat::ModuleCounts gCounts;

// Returns the thread token's impersonation level plus one, so anonymous through delegation give 1
// to 4. It returns 4 when the thread has no token and 1 when the level cannot be read. Impersonate
// uses 0 to mean no impersonation took place.
int Level() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return 4;
    std::int32_t level = -1;
    DWORD got = 0;
    if (!GetTokenInformation(token, TokenImpersonationLevel, &level, 4, &got)) return 1;
    return level + 1;
}

void Note(const std::string& text) {
    plat::ThisMachine()->Record("provider", text);
}

// Reads the count at every request, so rewriting the file changes the devices served without
// reloading the provider; a missing or unreadable file gives 0 devices.
int DeviceCount() {
    std::ifstream in(plat::ThisMachine()->DataPath("wmi/test_devices.txt"));
    int n = 0;
    in >> n;
    return n;
}

class Provider final : public plat::ComObject<IWbemServices, IWbemProviderInit> {
  public:
    Provider() { ++gCounts.objects; }
    ~Provider() override {
        if (ns_) ns_->Release();
        --gCounts.objects;
    }
    // Keeps a reference to the namespace that Build later asks for class definitions, so it must
    // run before any request, and the destructor releases it.
    HRESULT Initialize(const char*, LONG, const char* ns, const char*, IWbemServices* nspace,
                       IWbemContext*, IWbemProviderInitSink* sink) override {
        if (nspace) nspace->AddRef();
        ns_ = nspace;
        Note(std::string("init ") + ns);
        sink->SetStatus(WBEM_S_INITIALIZED, 0);
        return WBEM_S_NO_ERROR;
    }
    HRESULT CreateInstanceEnumAsync(const char* cls, LONG, IWbemContext* ctx,
                                    IWbemObjectSink* sink) override {
        // Only the enumeration impersonates and records the level it ran at.
        Impersonate();
        int n = DeviceCount();
        for (int k = 0; k < n; ++k) {
            IWbemClassObject* inst = nullptr;
            HRESULT hr = Build(cls, ctx, k, &inst);
            // Instances already indicated stay delivered; the failing status ends the enumeration
            // early.
            if (FAILED(hr)) {
                sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
                return hr;
            }
            sink->Indicate(1, &inst);
            inst->Release();
        }
        sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr);
        return WBEM_S_NO_ERROR;
    }
    // Takes the key as the text between the first and last double quote, minus one.
    // Test_Device.Index="3" serves device 2, and the class is the text before the first '.'.
    HRESULT GetObjectAsync(const char* path, LONG, IWbemContext* ctx,
                           IWbemObjectSink* sink) override {
        Note(std::string("get ") + path);
        std::string p = path;
        auto q1 = p.find('"'), q2 = p.rfind('"');
        HRESULT status = WBEM_E_NOT_FOUND;
        // A path without a quoted key, a key that is not a number (atoi gives 0, so k is -1) or
        // one past the count all end as WBEM_E_NOT_FOUND.
        if (q1 != std::string::npos && q2 > q1) {
            int k = std::atoi(p.substr(q1 + 1, q2 - q1 - 1).c_str()) - 1;
            if (k >= 0 && k < DeviceCount()) {
                IWbemClassObject* inst = nullptr;
                status = Build(p.substr(0, p.find('.')).c_str(), ctx, k, &inst);
                if (inst) {
                    sink->Indicate(1, &inst);
                    inst->Release();
                }
            }
        }
        sink->SetStatus(WBEM_STATUS_COMPLETE, status, nullptr, nullptr);
        return status;
    }

// Gives each method below a body that refuses the call with WBEM_E_NOT_SUPPORTED.
#define KAL_NOT_SUPPORTED(...)       \
    override {                       \
        return WBEM_E_NOT_SUPPORTED; \
    }
    // Of IWbemServices this provider serves only instance enumeration and single-object gets; the
    // methods declared from here on are refused.
    HRESULT OpenNamespace(const char*, LONG, IWbemContext*, IWbemServices**, IWbemCallResult**)
        KAL_NOT_SUPPORTED() HRESULT CancelAsyncCall(IWbemObjectSink*) KAL_NOT_SUPPORTED() HRESULT
        QueryObjectSink(LONG, IWbemObjectSink**) KAL_NOT_SUPPORTED() HRESULT
        GetObject(const char*, LONG, IWbemContext*, IWbemClassObject**, IWbemCallResult**)
            KAL_NOT_SUPPORTED() HRESULT
        PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**)
            KAL_NOT_SUPPORTED() HRESULT
        PutClassAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*)
            KAL_NOT_SUPPORTED() HRESULT
        DeleteClass(const char*, LONG, IWbemContext*, IWbemCallResult**) KAL_NOT_SUPPORTED() HRESULT
        DeleteClassAsync(const char*, LONG, IWbemContext*, IWbemObjectSink*)
            KAL_NOT_SUPPORTED() HRESULT
        CreateClassEnum(const char*, LONG, IWbemContext*, IEnumWbemClassObject**)
            KAL_NOT_SUPPORTED() HRESULT
        CreateClassEnumAsync(const char*, LONG, IWbemContext*, IWbemObjectSink*)
            KAL_NOT_SUPPORTED() HRESULT
        PutInstance(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**)
            KAL_NOT_SUPPORTED() HRESULT
        PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*)
            KAL_NOT_SUPPORTED() HRESULT
        DeleteInstance(const char*, LONG, IWbemContext*, IWbemCallResult**)
            KAL_NOT_SUPPORTED() HRESULT
        DeleteInstanceAsync(const char*, LONG, IWbemContext*, IWbemObjectSink*)
            KAL_NOT_SUPPORTED() HRESULT
        CreateInstanceEnum(const char*, LONG, IWbemContext*, IEnumWbemClassObject**)
            KAL_NOT_SUPPORTED() HRESULT
        ExecQuery(const char*, const char*, LONG, IWbemContext*, IEnumWbemClassObject**)
            KAL_NOT_SUPPORTED() HRESULT
        ExecQueryAsync(const char*, const char*, LONG, IWbemContext*, IWbemObjectSink*)
            KAL_NOT_SUPPORTED() HRESULT
        ExecNotificationQuery(const char*, const char*, LONG, IWbemContext*, IEnumWbemClassObject**)
            KAL_NOT_SUPPORTED() HRESULT
        ExecNotificationQueryAsync(const char*, const char*, LONG, IWbemContext*, IWbemObjectSink*)
            KAL_NOT_SUPPORTED() HRESULT
        ExecMethod(const char*, const char*, LONG, IWbemContext*, IWbemClassObject*,
                   IWbemClassObject**, IWbemCallResult**) KAL_NOT_SUPPORTED() HRESULT
        ExecMethodAsync(const char*, const char*, LONG, IWbemContext*, IWbemClassObject*,
                        IWbemObjectSink*) KAL_NOT_SUPPORTED()
#undef KAL_NOT_SUPPORTED

            private : void Impersonate() {
        bool impersonated = SUCCEEDED(CoImpersonateClient());
        int level = impersonated ? Level() : 0;
        // At identification level the thread reverts to the process's own token. The journal then
        // reads, for example, "enum level 2 now 4", since a thread without a token reports 4.
        if (level == 2) CoRevertToSelf();
        Note("enum level " + std::to_string(level) + " now " + std::to_string(Level()));
    }
    // Spawns an instance of the class named by the request, with Index as the text of k + 1 and
    // Code as the byte k, so device "1" has Code 0.
    HRESULT Build(const char* cls, IWbemContext* ctx, int k, IWbemClassObject** out) {
        IWbemClassObject* classObject = nullptr;
        // Any result other than S_OK from the class lookup, including S_FALSE, is reported as
        // WBEM_E_FAILED.
        if (ns_->GetObject(cls, 0, ctx, &classObject, nullptr) != S_OK) return WBEM_E_FAILED;
        HRESULT hr = classObject->SpawnInstance(0, out);
        classObject->Release();
        if (FAILED(hr)) return hr;
        Variant index(std::to_string(k + 1));
        (*out)->Put("Index", 0, &index, 0);
        Variant byte(static_cast<BYTE>(k));
        return (*out)->Put("Code", 0, &byte, 0);
    }

    // Held from Initialize until destruction.
    IWbemServices* ns_ = nullptr;
};

}  // namespace

KAL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return plat::GetClassObjectFor<Provider>(clsid, kProvider, iid, object, gCounts);
}
// Reports from the objects count kept by Provider's constructor and destructor.
KAL_COM_EXPORT HRESULT DllCanUnloadNow() {
    return gCounts.CanUnloadNow();
}
KAL_COM_EXPORT HRESULT DllRegisterServer() {
    return S_OK;
}
KAL_COM_EXPORT HRESULT DllUnregisterServer() {
    return S_OK;
}
