// The raw SMBIOS table as WMI serves it (MSSmbios_RawSMBiosTables in root\WMI): the pieces that
// KALQmRomTables and the installer's custom actions both use to reach it.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/wmi/wbemcli.h"

namespace kal::romtables {

inline constexpr char kRawTablesNamespace[] = "\\\\.\\root\\WMI";
inline constexpr char kRawTablesClass[] = "MSSmbios_RawSMBiosTables";
inline constexpr win::LONG kRawTablesTimeoutMs = 2000;

// Creates the WMI locator and connects to root\WMI with the current user's credentials; the
// services get the blanket below.
bool ConnectRawTables(win::ComPtr<win::IWbemServices>& services);
// Enumerates the raw tables (blanket set, reset) and takes the first instance within the
// time-out: false when anything fails or no instance came.
bool FirstRawTable(win::IWbemServices* services, win::ComPtr<win::IEnumWbemClassObject>& tables,
                   win::ComPtr<win::IWbemClassObject>& instance);

// Windows NT authentication, no authorisation service, call-level authentication, impersonate.
win::HRESULT SetImpersonateBlanket(win::IUnknown* proxy);

// `Size` into `size`: false when it cannot be read.
bool ReadRawTableSize(win::IWbemClassObject* instance, std::uint32_t* size);

// Clears `length` bytes of `buffer`, then copies the bytes of `SMBiosData`, no more than the
// array holds or `length`. The number copied; -1 when the property cannot be read.
std::int64_t ReadRawTableData(win::IWbemClassObject* instance, std::uint8_t* buffer,
                              std::uint32_t length);

}  // namespace kal::romtables
