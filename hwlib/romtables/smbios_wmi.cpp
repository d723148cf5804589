// The raw table through WMI's COM face. The services and the enumerator of the last call are
// kept for the process and released at the start of the next call, as callers of this library
// expect; the instance lives only for the call that reads it.
#include <cstdint>

#include "hwlib/romtables/kal_romtables.h"
#include "hwlib/romtables/raw_smbios.h"
#include "platform/com/com.h"
#include "platform/wmi/wbemcli.h"

namespace {

using namespace win;

struct KeptInterfaces {
    ComPtr<IWbemServices> services;
    ComPtr<IEnumWbemClassObject> enumerator;
};

// Never destroyed: the interfaces outlive every caller's apartment, as in a loaded library.
KeptInterfaces& Kept() {
    static auto* kept = new KeptInterfaces;
    return *kept;
}

// Connects, enumerates the raw tables and hands their first instance to `read`.
template <class Read>
std::int32_t WithRawTable(Read read) {
    // A thread the caller set up as a multithreaded apartment is used as it is; an
    // initialisation made here is ended here, the caller's is left alone.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::int32_t result = [&]() -> std::int32_t {
        KeptInterfaces& kept = Kept();
        kept.services = nullptr;
        if (!kal::romtables::ConnectRawTables(kept.services)) return 1;
        kept.enumerator = nullptr;
        ComPtr<IWbemClassObject> instance;
        if (!kal::romtables::FirstRawTable(kept.services.Get(), kept.enumerator, instance))
            return 1;
        return read(instance.Get());
    }();
    if (SUCCEEDED(init)) CoUninitialize();
    return result;
}

}  // namespace

std::int32_t InitDll() {
    if (CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) != S_OK) return 1;
    HRESULT hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_NONE,
                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    return FAILED(hr) ? 1 : 0;
}

std::int32_t GetSMBIOSSize(std::uint32_t* size) {
    return WithRawTable([&](IWbemClassObject* instance) {
        return kal::romtables::ReadRawTableSize(instance, size) ? 0 : 1;
    });
}

std::int32_t GetSMBIOSData(std::uint8_t* buffer, std::uint32_t length) {
    return WithRawTable([&](IWbemClassObject* instance) {
        return kal::romtables::ReadRawTableData(instance, buffer, length) == length ? 0 : 1;
    });
}
