/*
 * Reaches the raw SMBIOS table over WMI in a fixed order: ConnectRawTables fills the services,
 * FirstRawTable enumerates the raw-table class from them and yields one instance, and the two
 * readers then take its Size and SMBiosData properties. The services and the enumerator each get
 * the impersonation blanket before they are used; the instance is read as it comes.
 */
#include "hwlib/romtables/raw_smbios.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/com/com.h"

namespace kal::romtables {

using namespace win;

HRESULT SetImpersonateBlanket(IUnknown* proxy) {
    return CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                             RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                             EOAC_NONE);
}

bool ConnectRawTables(ComPtr<IWbemServices>& services) {
    ComPtr<IWbemLocator> locator;
    if (FAILED(plat::com::CreateInstance(CLSID_WbemLocator, locator))) return false;
    if (FAILED(locator->ConnectServer(kRawTablesNamespace, nullptr, nullptr, nullptr, 0, nullptr,
                                      nullptr, services.GetAddressOf())))
        return false;
    // The blanket's result does not decide the return value here, unlike the enumerator's in
    // FirstRawTable, so a connected service counts as success either way.
    SetImpersonateBlanket(services.Get());
    return true;
}

bool FirstRawTable(IWbemServices* services, ComPtr<IEnumWbemClassObject>& tables,
                   ComPtr<IWbemClassObject>& instance) {
    if (FAILED(services->CreateInstanceEnum(kRawTablesClass, 0, nullptr, tables.GetAddressOf())))
        return false;
    // Reset puts the enumerator before its first instance, so the single Next below takes the
    // first table.
    if (FAILED(SetImpersonateBlanket(tables.Get())) || FAILED(tables->Reset())) return false;
    ULONG returned = 0;
    HRESULT hr = tables->Next(kRawTablesTimeoutMs, 1, instance.GetAddressOf(), &returned);
    // A time-out is a success code with nothing returned, so the count and the pointer are both
    // checked: zero instances within kRawTablesTimeoutMs gives false.
    return SUCCEEDED(hr) && returned == 1 && instance;
}

bool ReadRawTableSize(IWbemClassObject* instance, std::uint32_t* size) {
    VARIANT value;
    if (FAILED(instance->Get("Size", 0, &value, nullptr, nullptr))) return false;
    // Any other variant type, such as an unsigned or 64-bit form, is refused rather than
    // converted.
    if (value.Type() != VT_I4) return false;
    *size = static_cast<std::uint32_t>(value.AsI4());
    return true;
}

std::int64_t ReadRawTableData(IWbemClassObject* instance, std::uint8_t* buffer,
                              std::uint32_t length) {
    // Clearing comes first, so a failed read leaves zeros, and a short array leaves the tail
    // zeroed: 100 bytes into a 128-byte buffer returns 100 with the last 28 bytes at 0.
    std::memset(buffer, 0, length);
    VARIANT value;
    if (FAILED(instance->Get("SMBiosData", 0, &value, nullptr, nullptr))) return -1;
    if (value.Type() != (VT_ARRAY | VT_UI1)) return -1;
    std::vector<BYTE> bytes = value.AsArray().ToBytes();
    std::size_t n = std::min<std::size_t>(bytes.size(), length);
    std::memcpy(buffer, bytes.data(), n);
    return static_cast<std::int64_t>(n);
}

}  // namespace kal::romtables
