// The firmware library's search for the address table "$VRX" over a machine's physical memory
// (memory/, packed as one input), through the firmware calls the library makes, and the
// conversion of the event-log and battery blocks the table points to. A table the search keeps
// is one: its signature and a word sum of 0 over its length, inside the memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/machine_files.h"
#include "hwlib/extras/firmware_records.h"
#include "hwlib/fwcall/kal_fwcall.h"
#include "platform/com/module.h"
#include "platform/devices/memory.h"
#include "platform/registry/registry.h"

using namespace win;
namespace ex = kal::extras;

// The library's attachment, which a process that loads it runs on its machine.
extern "C" BOOL DllMain(HINSTANCE, DWORD, void*);

using kal::fuzz::Check;
using kal::fuzz::CheckEnded;

namespace {

constexpr const char* kVrxKey = "SOFTWARE\\Kalvorn\\Kalvorn Orvanel\\3.10\\VRX";

// The table's address the search stored, if any.
std::optional<DWORD> StoredTable() {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVrxKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc =
        RegQueryValueEx(key, "VRXAdr", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
}

void CheckTable(const plat::Machine& m, DWORD address) {
    std::uint8_t header[6];
    Check(plat::devices::ReadPhysicalMemory(m, address, header));
    Check(std::memcmp(header, "$VRX", 4) == 0);
    std::size_t length = header[4] | header[5] << 8;
    std::vector<std::uint8_t> table(length);
    Check(length % 8 == 0 && plat::devices::ReadPhysicalMemory(m, address, table));
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < length; i += 2)
        sum = static_cast<std::uint16_t>(sum + (table[i] | table[i + 1] << 8));
    Check(sum == 0);
}

void Blocks() {
    std::vector<std::uint8_t> log(ex::kEventLogEntries * ex::kEventLogEntrySize);
    if (QMGetEventLogInf(log.data(), static_cast<DWORD>(log.size())) == 0) {
        ex::SystemEventLogInf records[ex::kEventLogEntries];
        int count = ex::ConvertEventLogInf(
            std::span<const std::uint8_t, ex::kEventLogEntries * ex::kEventLogEntrySize>(
                log.data(), log.size()),
            records);
        for (int i = 0; i < count; ++i) CheckEnded(records[i].eventLogDateTime);
    }
    std::int32_t (*const readers[2])(void*, DWORD) = {QMGetBattery0Inf, QMGetBattery1Inf};
    for (int pack = 0; pack < 2; ++pack) {
        std::vector<std::uint8_t> block(ex::kBatteryBlockSize);
        if (readers[pack](block.data(), ex::kBatteryBlockSize) != 0) continue;
        std::span<const std::uint8_t, ex::kBatteryBlockSize> span(block.data(), block.size());
        if (!ex::BatteryPresent(span)) continue;
        ex::BatteryPackInf record;
        ex::ConvertBatteryInf(span, record, pack, pack);
        CheckEnded(record.modelNumber);
        CheckEnded(record.serialNumber);
        CheckEnded(record.batteryType);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A machine with the firmware-access driver, the product's key and the ACPI driver's file.
    static kal::fuzz::FuzzMachine machine("NB");
    static bool attached = [] {
        machine.Get()->SetSetting("devices", "BEXOD", "present");
        machine.Network().ImportRegistry(machine.Get(),
                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\Kalvorn "
                                         "Orvanel\\3.10]\n");
        machine.Write("drive_c/WINDOWS/system32/kernel32.dll", "");
        machine.Write("drive_c/WINDOWS/system32/drivers/acpi.sys", "");
        machine.Write("devices/firmware.ini", "");
        return DllMain(nullptr, 1, nullptr);
    }();
    (void)attached;
    machine.Replace({"memory"}, kal::fuzz::Unpack(kal::fuzz::Text(data, size)));
    // Each input is searched afresh, not through the table a former input left stored.
    RegDeleteKey(HKEY_LOCAL_MACHINE, kVrxKey);

    // One search, as the provider makes it before it reads the blocks.
    HANDLE driver = QMOpenKalDriver(), probe = QMOpenACPISystemDriver();
    DWORD address = 0, eventLog = 0;
    QMGetACPIAddr(3, &address, nullptr, driver, probe, &eventLog);
    QMCloseKalDriver(driver);
    QMCloseACPISystemDriver(probe);
    if (auto table = StoredTable()) CheckTable(*machine.Get(), *table);
    Blocks();
    return 0;
}
