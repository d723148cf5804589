// The maker's hardware-check methods on a named machine, and the local failure prediction.
#include <string>

#include "hwlib/lens/kal_lens.h"
#include "hwlib/lens/wmi_connection.h"
#include "platform/base/codepage.h"
#include "platform/com/com.h"

namespace kal::lens {

using namespace win;

namespace {

// The class whose static methods CallHwCheck runs, named both to GetObject and to ExecMethod.
constexpr const char* kHwCheck = "Kalvorn_HWCheck";
// The namespace path is built in 256 UTF-16 characters, terminator included.
constexpr std::size_t kPathRoom = 256;

// "\\NAME\root\cimv2", or nothing for a name that does not fit the path or that would make it
// name another namespace.
std::optional<std::string> NamespacePath(std::u16string_view machine) {
    // Any separator is refused, so a name such as "DT\root\WMI" cannot make the path reach another
    // namespace.
    if (machine.find_first_of(u"\\/") != std::u16string_view::npos) return std::nullopt;
    std::u16string path = u"\\\\" + std::u16string(machine) + u"\\root\\cimv2";
    // The fixed parts add 13 characters, so a 242-character name makes 255 and fits with its
    // terminator, while 243 makes 256 and is refused.
    if (path.size() >= kPathRoom) return std::nullopt;
    // ConnectServer is given the path in the ANSI code page.
    return WideToAnsi(path);
}

// Which optional steps CallHwCheck takes: processSecurity sets process-wide COM security with the
// given levels, blanket sets the proxy blanket on the services, and fetchClass gets the class
// first, so a missing class fails there.
struct MethodCall {
    bool processSecurity = false;
    DWORD authnLevel = RPC_C_AUTHN_LEVEL_DEFAULT;
    DWORD capabilities = EOAC_NONE;
    bool blanket = false;
    bool fetchClass = false;
};

// Runs a static method of Kalvorn_HWCheck: S_OK with its ReturnValue, else the failing step's
// error.
HRESULT CallHwCheck(std::u16string_view machine, const char* method, const MethodCall& how,
                    std::int32_t& returnValue) {
    auto path = NamespacePath(machine);
    if (!path) return WBEM_E_INVALID_PARAMETER;
    // Declared before every ComPtr, so those are released before COM is left at the end of the
    // scope.
    ComScope com;
    // Its result is not checked, so the call goes on whatever CoInitializeSecurity returns.
    if (how.processSecurity)
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, how.authnLevel,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, how.capabilities, nullptr);
    ComPtr<IWbemLocator> locator;
    HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWbemLocator, locator.VoidAddress());
    if (FAILED(hr)) return hr;
    ComPtr<IWbemServices> services;
    hr = locator->ConnectServer(path->c_str(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                services.GetAddressOf());
    if (FAILED(hr)) return hr;
    if (how.blanket) SetWmiProxyBlanket(services.Get());
    ComPtr<IWbemClassObject> cls;
    if (how.fetchClass) {
        hr = services->GetObject(kHwCheck, 0, nullptr, cls.GetAddressOf(), nullptr);
        if (FAILED(hr)) return hr;
    }
    ComPtr<IWbemClassObject> out;
    hr = services->ExecMethod(kHwCheck, method, 0, nullptr, nullptr, out.GetAddressOf(), nullptr);
    if (FAILED(hr)) return hr;
    // ExecMethod can succeed without an out-parameters object; that counts as not found.
    if (!out) return WBEM_E_NOT_FOUND;
    VARIANT value;
    hr = out->Get("ReturnValue", 0, &value, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    // Only a 32-bit integer ReturnValue is accepted; any other type gives WBEM_E_TYPE_MISMATCH.
    if (value.Type() != VT_I4) return WBEM_E_TYPE_MISMATCH;
    returnValue = value.AsI4();
    return S_OK;
}

std::u16string Wide(const char* text) {
    return AnsiToWide(text);
}

}  // namespace

}  // namespace kal::lens

using namespace kal::lens;

// Failures come back as the HRESULT itself, e.g. WBEM_E_INVALID_PARAMETER for a null or refused
// name.
std::int32_t GetMachineTypeFromCIM(const char* machine) {
    if (!machine) return win::WBEM_E_INVALID_PARAMETER;
    std::int32_t answer = 0;
    win::HRESULT hr = CallHwCheck(Wide(machine), "MachineType",
                                  MethodCall{.blanket = true, .fetchClass = true}, answer);
    return win::FAILED(hr) ? hr : answer;
}

// The UTF-16 name is used directly; process security is set at the default level and the class is
// not fetched first.
std::int32_t IsNotebookWMIMethod(const win::WCHAR* machine) {
    if (!machine) return 0;
    std::int32_t answer = 0;
    MethodCall how{.processSecurity = true,
                   .authnLevel = win::RPC_C_AUTHN_LEVEL_DEFAULT,
                   .capabilities = win::EOAC_NONE,
                   .blanket = true};
    return win::FAILED(CallHwCheck(machine, "MachineType", how, answer)) ? 0 : answer;
}

// Packet privacy and secure references are set for the process, with no proxy blanket and no class
// fetch.
std::int32_t GetSupportNOFromCIM(const char* machine) {
    if (!machine) return 0;
    std::int32_t answer = 0;
    MethodCall how{.processSecurity = true,
                   .authnLevel = win::RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                   .capabilities = win::EOAC_SECURE_REFS};
    return win::FAILED(CallHwCheck(Wide(machine), "KVOSupport", how, answer)) ? 0 : answer;
}

// The callback always returns true, so every disk is read, and the result is chosen only after the
// enumeration ends.
std::int32_t IsSmartErrorFromCIM() {
    WmiConnection wmi(kWmiNamespace);
    if (!wmi.Connected()) return kSmartUnknown;
    bool predicted = false;
    win::HRESULT hr =
        EachInstance(wmi.Services(), "MSStorageDriver_FailurePredictStatus", 1,
                     [&](win::IWbemClassObject* object) {
                         if (Properties(object).Bool("PredictFailure").value_or(false))
                             predicted = true;
                         return true;
                     });
    // Checked before hr, so a failure predicted for a disk read before the enumeration broke off
    // still gives kSmartFailurePredicted.
    if (predicted) return kSmartFailurePredicted;
    // No storage driver offers the prediction: nothing is predicted.
    if (hr == win::WBEM_E_INVALID_CLASS || hr == win::WBEM_E_NOT_FOUND) return kSmartNoFailure;
    // Any other failure, such as refused access or an enumeration that breaks off, gives
    // kSmartUnknown.
    return win::FAILED(hr) ? kSmartUnknown : kSmartNoFailure;
}
