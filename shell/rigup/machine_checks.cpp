// The installer's checks of the machine it installs on, and the two facts it records there.
#include <cstring>
#include <string_view>
#include <vector>

#include "hwlib/assist/machine_type.h"
#include "hwlib/common/product_key.h"
#include "hwlib/common/reg_value.h"
#include "hwlib/romtables/mif_convert.h"
#include "hwlib/romtables/mif_records.h"
#include "hwlib/romtables/raw_smbios.h"
#include "hwlib/romtables/smbios_walk.h"
#include "platform/com/com.h"
#include "platform/system/system.h"
#include "platform/wmi/wbemcli.h"
#include "shell/rigup/export_guard.h"
#include "shell/rigup/rigup.h"

namespace {

using namespace win;
namespace rt = kal::romtables;
using kal::rigup::Guarded;

// The SMBIOS structure types for System Information and for the System Event Log.
constexpr std::uint32_t kSystemInformation = 1;
constexpr std::uint32_t kSystemEventLog = 15;
// Room for the uninstall string's bytes; only whether the value reads counts, never its content.
constexpr DWORD kUninstallStringRoom = 512;
// An SMBIOS entry point gives its structure table's length in 16 bits: a larger `Size` is not
// a table's, and is refused as an allocation that failed.
constexpr std::uint32_t kMaxRawTableSize = 0xFFFF;

// The first instance of the raw tables, on a thread that has COM for the call's length.
template <class Read>
bool WithRawTables(Read read) {
    // The apartment is declared before the COM pointers, so they are released first, while COM is
    // still there.
    plat::com::Apartment apartment;
    ComPtr<IWbemServices> services;
    ComPtr<IEnumWbemClassObject> tables;
    ComPtr<IWbemClassObject> instance;
    // A failed connection or a missing first instance gives false without calling `read`.
    if (!rt::ConnectRawTables(services) || !rt::FirstRawTable(services.Get(), tables, instance))
        return false;
    return read(instance.Get());
}

bool QueryRawSMBIOSSize(std::uint32_t* size) {
    // The size is read on its own connection; the data is read later on another one.
    return WithRawTables(
        [&](IWbemClassObject* instance) { return rt::ReadRawTableSize(instance, size); });
}

bool QueryRawSMBIOSData(std::uint8_t* buffer, std::uint32_t length) {
    return WithRawTables([&](IWbemClassObject* instance) {
        // A negative result of the data read means failure, any other one success.
        return rt::ReadRawTableData(instance, buffer, length) >= 0;
    });
}

// The structures of one type from the machine's raw table.
struct TypeStructures {
    // kUnreadable is the default, kept on every early return; kNone means the table was read but
    // holds no structure of the type.
    enum { kUnreadable, kNone, kFound } outcome = kUnreadable;
    // The type's structures as copied, trimmed to the bytes actually written.
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
};

TypeStructures ReadTypeStructures(std::uint32_t type) {
    TypeStructures found;
    std::uint32_t size = 0;
    // A size of 0 or above the 16-bit bound gives kUnreadable without allocating.
    if (!QueryRawSMBIOSSize(&size) || size == 0 || size > kMaxRawTableSize) return found;
    std::vector<std::uint8_t> table(size);
    if (!QueryRawSMBIOSData(table.data(), size)) return found;
    // The output gets room for the whole table before the copy.
    found.bytes.assign(size, 0);
    std::uint32_t copied = 0;
    // Any non-zero result of GetTypeInf, whatever its cause, counts as none found, not as
    // unreadable.
    bool any = rt::GetTypeInf(table.data(), static_cast<std::int32_t>(size), type,
                              found.bytes.data(), &copied, &found.count) == 0;
    // Only the copied bytes are kept, so `bytes` holds no slack after the last structure.
    found.bytes.resize(copied);
    found.outcome = any ? TypeStructures::kFound : TypeStructures::kNone;
    return found;
}

bool StartsWith(const char* field, std::string_view prefix) {
    // Only the prefix's length is compared, so a longer field still matches; a field that ends
    // sooner differs at its terminator.
    return std::strncmp(field, prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::int32_t GetWindowsVersion() noexcept {
    return Guarded(0, [] {
        OSVERSIONINFO info{};
        info.dwOSVersionInfoSize = sizeof info;
        // 0 when the version cannot be read.
        if (!GetVersionEx(&info)) return 0;
        // A non-NT platform and any NT version not named below both give 10, so a major version 6
        // gives 10 as a platform other than NT does.
        if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return 10;
        if (info.dwMajorVersion == 4) return 1;
        if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0) return 2;
        if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1) return 3;
        return 10;
    });
}

std::int32_t IsNotebook() noexcept {
    // A failure raised inside reads as not a notebook.
    return Guarded(0, [] { return kal::assist::IsNotebook(); });
}

std::int32_t SetSMBIOSLogTime() noexcept {
    return Guarded(1, [] {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // Six bytes: year, month, day, hour, minute and second of local time.
        const BYTE stamp[6] = {
            static_cast<BYTE>(now.wYear + 48),  // the year less 2000, in its low byte
            static_cast<BYTE>(now.wMonth),     static_cast<BYTE>(now.wDay),
            static_cast<BYTE>(now.wHour),      static_cast<BYTE>(now.wMinute),
            static_cast<BYTE>(now.wSecond)};
        // 1 for a failed write as well as for a failure raised inside.
        return kal::common::SetRegValue(HKEY_LOCAL_MACHINE, kal::common::kProductRegistryKey,
                                        "LatestLogTime", REG_BINARY, stamp, sizeof stamp) == 0
                   ? 0
                   : 1;
    });
}

std::int32_t ExecuteMemoryChange() noexcept {
    return Guarded(1, [] {
        plat::com::Apartment apartment;
        // The process may have fixed its security before; the call works either way.
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
        ComPtr<IWbemLocator> locator;
        // 1 for each step that fails: the locator, the connection or the method call.
        if (FAILED(plat::com::CreateInstance(CLSID_WbemLocator, locator))) return 1;
        ComPtr<IWbemServices> services;
        if (FAILED(locator->ConnectServer("root\\CIMV2", nullptr, nullptr, nullptr, 0, nullptr,
                                          nullptr, services.GetAddressOf())))
            return 1;
        // A static method of the class, called with no input and no output; only the call's own
        // result counts.
        if (FAILED(services->ExecMethod("Kalvorn_HWCheck", "MemoryChange", 0, nullptr, nullptr,
                                        nullptr, nullptr)))
            return 1;
        return 0;
    });
}

std::int32_t IsSMSInstalled() noexcept {
    return Guarded(0, [] {
        BYTE value[kUninstallStringRoom];
        DWORD size = kUninstallStringRoom;
        DWORD type = 0;
        // 1 when the value can be read, whatever its type or text; 0 for a missing key or value.
        return kal::common::GetRegValue(HKEY_LOCAL_MACHINE,
                                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                        "Microsoft SMS Installer",
                                        "UninstallString", &type, value, &size) == 0
                   ? 1
                   : 0;
    });
}

// A search that cannot finish cannot read the table.
std::int32_t GetMachineType() noexcept {
    return Guarded(kal::assist::kAcpiTableNotRead,
                   [] { return kal::assist::GetMachineTypeBySearch(); });
}

std::int32_t GetACPIOEMID() noexcept {
    return Guarded(kal::assist::kAcpiTableNotRead, [] { return kal::assist::GetACPIOEMID(); });
}

std::int32_t IsSupportedDesktopMachine() noexcept {
    return Guarded(0, [] {
        TypeStructures systems = ReadTypeStructures(kSystemInformation);
        if (systems.outcome != TypeStructures::kFound) return 0;
        // One empty record per structure found, for the conversion to fill.
        std::vector<rt::mif::SystemRecord> records(systems.count, rt::mif::SystemRecord{});
        std::uint32_t made = 0;
        if (rt::ConvertStructures(kSystemInformation, systems.bytes, systems.count, records.data(),
                                  0, &made) != 0 ||
            made == 0)
            return 0;
        // Only the first System Information record is checked.
        const rt::mif::SystemRecord& first = records.front();
        // The maker must start "KALVORN" in capitals; the product name "DERVIN" or "Dervin", so
        // "dervin" gives 0.
        return StartsWith(first.manufacturer, "KALVORN") &&
                       (StartsWith(first.productName, "DERVIN") ||
                        StartsWith(first.productName, "Dervin"))
                   ? 1
                   : 0;
    });
}

std::int32_t IsPhenixBIOS() noexcept {
    // A table that cannot be read tells nothing: 0, as for a table with an event log.
    return Guarded(0, [] {
        // 1 only when the table was read and holds no structure of type 15.
        return ReadTypeStructures(kSystemEventLog).outcome == TypeStructures::kNone ? 1 : 0;
    });
}
