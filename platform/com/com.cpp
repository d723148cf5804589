/*
 * Implements the COM runtime. Each thread keeps its own apartment count in tApartment, while one
 * mutex-guarded Runtime holds the platform's builtin classes and the servers loaded for COM.
 * CoCreateInstance goes through CoGetClassObject, which first tries a builtin creator wrapped in a
 * BuiltinFactory, then reads CLSID\{clsid}\InprocServer32, loads that server through LoadServer
 * and calls its DllGetClassObject. CoFreeUnusedLibraries later drops the single load LoadServer
 * keeps, once the server's DllCanUnloadNow answers S_OK. CLSIDFromProgID and CLSIDFromString map
 * text to class identifiers through the same classes tree.
 */
#include "platform/com/com.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/winpath.h"
#include "platform/com/module.h"
#include "platform/registry/registry.h"

namespace win {
namespace {

struct ThreadApartment {
    // Successful CoInitializeEx calls not yet balanced; mode is overwritten by the next first
    // initialisation after the count returns to zero.
    int inits = 0;
    DWORD mode = 0;
};
thread_local ThreadApartment tApartment;

struct Runtime {
    std::mutex mutex;
    std::unordered_map<GUID, plat::com::BuiltinCreator> builtins;
    // Servers loaded for COM creation; each holds one load until CoFreeUnusedLibraries.
    std::vector<HMODULE> servers;
};

Runtime& State() {
    // Allocated and never deleted, so the state survives the destruction of other statics.
    static auto* runtime = new Runtime;
    return *runtime;
}

// A factory for the platform's own classes.
class BuiltinFactory final : public plat::ComObject<IClassFactory> {
  public:
    explicit BuiltinFactory(plat::com::BuiltinCreator create) : create_(create) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The creator returns an object with count 0; the AddRef/Release pair around
        // QueryInterface frees it when the interface is refused and otherwise leaves only the
        // caller's reference.
        IUnknown* made = create_();
        if (!made) return E_OUTOFMEMORY;
        made->AddRef();
        HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    }
    // The lock request is ignored and always succeeds.
    HRESULT LockServer(BOOL) override { return S_OK; }

  private:
    plat::com::BuiltinCreator create_;
};

// The default value of a key below HKLM\Software\Classes, as text.
bool ReadClassesText(const std::string& subKey, std::string& out) {
    HKEY key = nullptr;
    std::string path = "Software\\Classes\\" + subKey;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    // The first call passes no buffer and asks only for type and size; a default value that is not
    // a string counts as absent.
    bool ok = RegQueryValueEx(key, "", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        std::string data(size, '\0');
        ok = RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                             &size) == ERROR_SUCCESS;
        // The second read may report a different size, and the text is cut at the first NUL
        // because the stored bytes may include a terminator.
        data.resize(std::min<std::size_t>(size, data.size()));
        out = data.substr(0, data.find('\0'));
    }
    RegCloseKey(key);
    return ok;
}

// The server module named by the registry, loaded once for COM.
HRESULT LoadServer(const std::string& windowsPath, HMODULE& module) {
    DWORD error = 0;
    HMODULE loaded = LoadLibrary(windowsPath.c_str(), &error);
    if (!loaded)
        return HRESULT_FROM_WIN32(error == ERROR_BAD_FORMAT ? ERROR_BAD_FORMAT
                                                            : ERROR_MOD_NOT_FOUND);
    bool held = false;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        // The runtime keeps exactly one load per server: if this module is already listed, the
        // extra load is given back at once, so repeated creation does not grow the count.
        held = std::find(s.servers.begin(), s.servers.end(), loaded) != s.servers.end();
        if (!held) s.servers.push_back(loaded);
    }
    if (held) FreeLibrary(loaded);  // COM holds one load already
    module = loaded;
    return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(void*, DWORD coInit) {
    // Only the apartment-threaded bit is kept, so mode is either 0 or COINIT_APARTMENTTHREADED and
    // other flags do not affect the mode check.
    DWORD mode = coInit & COINIT_APARTMENTTHREADED;
    auto& a = tApartment;
    if (a.inits == 0) {
        a.inits = 1;
        a.mode = mode;
        return S_OK;
    }
    // A changed mode leaves the count as it was, so the failed call needs no CoUninitialize.
    if (a.mode != mode) return RPC_E_CHANGED_MODE;
    ++a.inits;
    return S_FALSE;
}

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    auto& a = tApartment;
    // Calls beyond the balancing ones are ignored at zero.
    if (a.inits > 0) --a.inits;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    if (tApartment.inits == 0) return CO_E_NOTINITIALIZED;
    {
        auto& s = State();
        plat::com::BuiltinCreator create = nullptr;
        {
            std::lock_guard lock(s.mutex);
            // The creator is copied out so the factory is built and queried without holding the
            // mutex; builtins are found before the context is checked.
            if (auto it = s.builtins.find(clsid); it != s.builtins.end()) create = it->second;
        }
        if (create) {
            // The AddRef/Release pair brackets QueryInterface as in
            // BuiltinFactory::CreateInstance.
            auto* factory = new BuiltinFactory(create);
            factory->AddRef();
            HRESULT hr = factory->QueryInterface(iid, object);
            factory->Release();
            return hr;
        }
    }
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    std::string path;
    // The key path uses GuidText's braced upper-case form; an empty server path counts as
    // unregistered.
    if (!ReadClassesText("CLSID\\" + GuidText(clsid) + "\\InprocServer32", path) || path.empty())
        return REGDB_E_CLASSNOTREG;
    HMODULE module = nullptr;
    if (HRESULT hr = LoadServer(path, module); FAILED(hr)) return hr;
    auto get = reinterpret_cast<DllGetClassObjectProc>(GetProcAddress(module, "DllGetClassObject"));
    // The server is not freed here; its load stays in the runtime's list until
    // CoFreeUnusedLibraries.
    if (!get) return CO_E_ERRORINDLL;
    return get(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    // The factory is always asked for IClassFactory, whatever iid the caller wants from the
    // object.
    HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.VoidAddress());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    *clsid = GUID_NULL;
    std::string name = progId;
    // A ProgID is one key name: a backslash would reach other parts of the classes tree.
    for (int depth = 0; depth < 4; ++depth) {
        if (name.empty() || name.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
        std::string text;
        // A CLSID subkey wins over CurVer, and a malformed value there fails instead of falling
        // through to CurVer.
        if (ReadClassesText(name + "\\CLSID", text)) {
            auto guid = ParseGuid(text);
            if (!guid) return CO_E_CLASSSTRING;
            *clsid = *guid;
            return S_OK;
        }
        if (!ReadClassesText(name + "\\CurVer", text)) return CO_E_CLASSSTRING;
        name = text;
    }
    return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(const char* text, CLSID* clsid) {
    if (!text || !clsid) return E_INVALIDARG;
    // Only a leading brace selects GUID parsing; ParseGuid still demands all 38 characters.
    if (text[0] == '{') {
        auto guid = ParseGuid(text);
        if (!guid) return CO_E_CLASSSTRING;
        *clsid = *guid;
        return S_OK;
    }
    return CLSIDFromProgID(text, clsid);
}

void CoFreeUnusedLibraries() {
    std::vector<HMODULE> servers;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        // Copied under the lock so DllCanUnloadNow and FreeLibrary run without it; a module
        // another thread removed in the meantime is skipped by the second search.
        servers = s.servers;
    }
    for (HMODULE m : servers) {
        auto canUnload =
            reinterpret_cast<DllCanUnloadNowProc>(GetProcAddress(m, "DllCanUnloadNow"));
        if (!canUnload || canUnload() != S_OK) continue;
        {
            auto& s = State();
            std::lock_guard lock(s.mutex);
            auto it = std::find(s.servers.begin(), s.servers.end(), m);
            if (it == s.servers.end()) continue;
            s.servers.erase(it);
        }
        FreeLibrary(m);
    }
}

int StringFromGUID2(REFGUID guid, WCHAR* buffer, int size) {
    std::string text = GuidText(guid);
    // The 38-character text needs size 39 or more; each ASCII byte is widened to one WCHAR.
    if (!buffer || size < static_cast<int>(text.size()) + 1) return 0;
    for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<WCHAR>(text[i]);
    buffer[text.size()] = 0;
    return static_cast<int>(text.size()) + 1;
}

}  // namespace win

namespace plat::com {

bool ThreadInitialized() {
    // Reads only the calling thread's count.
    return win::tApartment.inits > 0;
}

void RegisterBuiltinClass(const win::CLSID& clsid, BuiltinCreator create) {
    auto& s = win::State();
    std::lock_guard lock(s.mutex);
    // Registering the same CLSID again replaces the creator.
    s.builtins[clsid] = create;
}

}  // namespace plat::com
