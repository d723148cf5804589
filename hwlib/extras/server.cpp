// The entry points of KALExtras: the factory of its one class, the unload rule and
// self-registration of the class under HKEY_LOCAL_MACHINE.
#include <cstring>
#include <new>

#include "hwlib/extras/option_device_factory.h"
#include "hwlib/extras/option_device_provider.h"
#include "platform/com/com.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"

using namespace win;
using kal::extras::CLSID_OptionDeviceProvider;

namespace {

// Exports the four in-process server entry points for the provider's single class. DllMain keeps
// the module handle in gModule, which DllRegisterServer needs later to write the library's own
// path. DllGetClassObject gives out a fresh factory for that one class identifier. DllCanUnloadNow
// allows unloading only when no provider objects and no server locks remain. Registration writes,
// and unregistration removes, the class key that ClassKeyPath builds under HKEY_LOCAL_MACHINE.
HINSTANCE gModule = nullptr;

// "Software\classes\CLSID\{...}" and the braced identifier within it.
struct ClassKeyPath {
    char path[160] = "Software\\classes\\CLSID\\";
    const char* braced = nullptr;

    ClassKeyPath() {
        WCHAR wide[128] = {};
        // StringFromGUID2 writes the braced form, 38 characters plus NUL, well inside the
        // 128-character buffer.
        StringFromGUID2(CLSID_OptionDeviceProvider, wide, 128);
        std::size_t at = std::strlen(path);
        braced = path + at;
        // The identifier's text is plain ASCII.
        for (const WCHAR* c = wide; *c && at + 1 < sizeof path; ++c)
            path[at++] = static_cast<char>(*c);
        // The loop stops one byte short of the buffer, so the terminator always has room even if
        // the text were cut.
        path[at] = '\0';
    }
};

bool SetText(HKEY key, const char* name, const char* text) {
    // The size counts the terminating NUL, as REG_SZ data carries it.
    auto size = static_cast<DWORD>(std::strlen(text) + 1);
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size) ==
           ERROR_SUCCESS;
}

}  // namespace

KAL_COM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) gModule = module;
    return TRUE;
}

KAL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    // Any other class identifier fails before anything is allocated.
    if (!(rclsid == CLSID_OptionDeviceProvider)) return E_FAIL;
    auto* factory = new (std::nothrow) kal::extras::COptionDeviceFactory;
    if (!factory) return E_OUTOFMEMORY;
    // Held for the question, so that a factory without the interface goes at once.
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(riid, ppv);
    // When QueryInterface succeeded, the caller's reference keeps the factory alive. When it
    // failed, this release frees it.
    factory->Release();
    return hr;
}

KAL_COM_EXPORT HRESULT DllCanUnloadNow() {
    // S_OK needs both counts at zero. Either count above zero keeps the library loaded.
    return kal::extras::ProviderObjectCount() == 0 && kal::extras::ServerLockCount() == 0 ? S_OK
                                                                                          : S_FALSE;
}

KAL_COM_EXPORT HRESULT DllRegisterServer() {
    ClassKeyPath keyPath;
    bool written = true;
    HKEY classKey = nullptr;
    HKEY serverKey = nullptr;
    // A failed step only clears written, and the later steps still run, so one failure anywhere
    // ends in SELFREG_E_CLASS.
    if (RegCreateKey(HKEY_LOCAL_MACHINE, keyPath.path, &classKey) == ERROR_SUCCESS) {
        written &= SetText(classKey, nullptr, "WMI Sample Instance Provider");
        if (RegCreateKey(classKey, "InprocServer32", &serverKey) != ERROR_SUCCESS) {
            serverKey = nullptr;
            written = false;
        }
    } else {
        classKey = nullptr;
        written = false;
    }
    char modulePath[260] = {};
    DWORD length = GetModuleFileName(gModule, modulePath, sizeof modulePath);
    // A path cut to the buffer would name another file.
    bool pathWhole = length != 0 && length < sizeof modulePath - 1;
    // The check also rejects a 259-character path in the 260-byte buffer. A cut or failed path
    // fails registration even when no server key was opened.
    written &= pathWhole;
    if (serverKey) {
        written &= pathWhole && SetText(serverKey, nullptr, modulePath);
        written &= SetText(serverKey, "ThreadingModel", "Both");
    }
    // Only keys that were opened are closed. Each failed create left its handle null.
    if (classKey) RegCloseKey(classKey);
    if (serverKey) RegCloseKey(serverKey);
    return written ? S_OK : SELFREG_E_CLASS;
}

KAL_COM_EXPORT HRESULT DllUnregisterServer() {
    ClassKeyPath keyPath;
    HKEY key = nullptr;
    if (RegOpenKey(HKEY_LOCAL_MACHINE, keyPath.path, &key) == ERROR_SUCCESS) {
        // The inner key goes first, because RegDeleteKey cannot remove a key that still has
        // subkeys.
        RegDeleteKey(key, "InProcServer32");
        RegCloseKey(key);
    }
    if (RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\classes\\CLSID", &key) == ERROR_SUCCESS) {
        RegDeleteKey(key, keyPath.braced);
        RegCloseKey(key);
    }
    // The result is S_OK even when neither key existed.
    return S_OK;
}
