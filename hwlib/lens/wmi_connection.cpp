/*
 * Opens WMI for the KALLens exports and reads class instances out of it. ComScope initialises COM
 * apartment-threaded for one call and undoes only its own successful initialisation. WmiConnection
 * holds a ComScope as its first member, so COM is up before the locator is created and torn down
 * after the services are released. It then connects to one namespace and sets the proxy blanket.
 * EachInstance walks a class in batches and hands each object to a visitor; Properties reads typed
 * values from that object, and CopyText and Cut bound text to the record fields.
 */
#include "hwlib/lens/wmi_connection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/com/com.h"

namespace kal::lens {

using namespace win;

// Only the authentication level is queried, so the blanket keeps the proxy's current level and
// adds impersonation and dynamic cloaking.
HRESULT SetWmiProxyBlanket(IUnknown* proxy) {
    DWORD authnLevel = 0;
    if (HRESULT hr = CoQueryProxyBlanket(proxy, nullptr, nullptr, nullptr, &authnLevel, nullptr,
                                         nullptr, nullptr);
        FAILED(hr))
        return hr;
    return CoSetProxyBlanket(proxy, RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT,
                             COLE_DEFAULT_PRINCIPAL, authnLevel, RPC_C_IMP_LEVEL_IMPERSONATE,
                             COLE_DEFAULT_AUTHINFO, EOAC_DYNAMIC_CLOAKING);
}

// S_OK or S_FALSE (already initialised in this mode) both succeed and are balanced in the
// destructor. A thread already in the multithreaded apartment gets a failure here, so the
// destructor leaves it alone and its mode is unchanged.
ComScope::ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

ComScope::~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
}

// hr_ keeps the first failing step's error, and services_ is reset on a failed connect, so
// Services() gives null whenever Connected() is false.
WmiConnection::WmiConnection(const char* resource) {
    ComPtr<IWbemLocator> locator;
    hr_ = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                           locator.VoidAddress());
    if (FAILED(hr_)) return;
    hr_ = locator->ConnectServer(resource, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                 services_.GetAddressOf());
    if (FAILED(hr_)) {
        services_.Reset();
        return;
    }
    // The connection stands without it; each enumerator's own blanket is checked.
    SetWmiProxyBlanket(services_.Get());
}

HRESULT EachInstance(IWbemServices* services, const char* className, ULONG batch,
                     const InstanceVisitor& visit, Reading how) {
    ComPtr<IEnumWbemClassObject> results;
    if (HRESULT hr = services->CreateInstanceEnum(className, 0, nullptr, results.GetAddressOf());
        FAILED(hr))
        return hr;
    // A failed blanket ends the reading only when `how` requires it; otherwise the enumerator is
    // used as it is.
    if (HRESULT hr = SetWmiProxyBlanket(results.Get()); FAILED(hr) && how.blanketRequired)
        return hr;
    std::vector<IWbemClassObject*> objects(batch, nullptr);
    for (;;) {
        ULONG returned = 0;
        // Next fills up to `batch` slots. A short batch can still succeed, so `returned` and hr
        // are checked separately.
        HRESULT hr = results->Next(WBEM_INFINITE, batch, objects.data(), &returned);
        bool go = true;
        for (ULONG i = 0; i < returned; ++i) {
            // Attaching takes ownership and nulls the slot, so every returned object is released
            // exactly once, including those after the visitor has stopped.
            auto object = ComPtr<IWbemClassObject>::Attach(std::exchange(objects[i], nullptr));
            if (go) go = visit(object.Get());
        }
        // A visitor's stop wins over a failure reported in the same batch, and the objects read
        // before a failure are always visited first.
        if (!go) return S_OK;
        if (FAILED(hr)) return how.breakOffFails ? hr : S_OK;
        // A short batch may end the instances or hide a failure met after them: only an
        // empty answer tells which.
        if (returned == 0) return S_OK;
    }
}

std::optional<std::string> Properties::Text(const char* name) const {
    VARIANT value;
    if (FAILED(object_->Get(name, 0, &value, nullptr, nullptr)) || value.Type() != VT_BSTR)
        return std::nullopt;
    return value.AsString();
}

// Only 8-, 16- and 32-bit integer variants give a value. WMI hands a uint64 such as Size over as
// text, so Long gives nothing for it.
std::optional<std::int32_t> Properties::Long(const char* name) const {
    VARIANT value;
    if (FAILED(object_->Get(name, 0, &value, nullptr, nullptr))) return std::nullopt;
    switch (value.Type()) {
        case VT_I4:
            return value.AsI4();
        case VT_I2:
            return value.AsI2();
        case VT_UI1:
            return value.AsUI1();
        default:
            return std::nullopt;
    }
}

std::optional<bool> Properties::Bool(const char* name) const {
    VARIANT value;
    if (FAILED(object_->Get(name, 0, &value, nullptr, nullptr)) || value.Type() != VT_BOOL)
        return std::nullopt;
    return value.AsBool();
}

// With room 0 nothing is written; with room 4, "ABCDE" becomes "ABC" plus the terminator.
void CopyText(char* field, std::size_t room, std::string_view text) {
    if (room == 0) return;
    std::size_t n = std::min(text.size(), room - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Applies the same bound as CopyText without copying: room 4 keeps 3 characters, and room 0 keeps
// none.
std::string_view Cut(std::string_view text, std::size_t room) {
    return text.substr(0, room == 0 ? 0 : std::min(text.size(), room - 1));
}

}  // namespace kal::lens
