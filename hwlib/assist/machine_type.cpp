/*
 * Decides the machine type and support number from a device probe and from ACPI tables that the
 * registry holds under HARDWARE\ACPI. GetMachineType follows the first sub-key at each of three
 * levels below the FADT key. FindAcpiTable instead searches up to eight sub-keys per level and is
 * shared by GetACPIOEMID for the DSDT and GetMachineTypeBySearch for the FADT. ReadTable sizes a
 * table value before reading it whole. GetSupportNO combines the probe, the FADT's legacy-devices
 * bit and the DSDT's OEM ID class into one number, while GetMachineTypeFromReg reads a stored
 * MachineType text instead.
 */
#include "hwlib/assist/machine_type.h"

#include <cstring>
#include <string>
#include <vector>

#include "hwlib/common/product_key.h"
#include "hwlib/common/reg_key.h"
#include "hwlib/common/reg_value.h"
#include "platform/devices/devices.h"
#include "platform/registry/registry.h"

namespace kal::assist {

using namespace win;

namespace {

constexpr const char* kFadtKey = "HARDWARE\\ACPI\\FADT";
constexpr const char* kDsdtKey = "HARDWARE\\ACPI\\DSDT";
constexpr const char* kTableValue = "00000000";

// IAPC_BOOT_ARCH's low byte in the FADT, and its LEGACY_DEVICES bit.
constexpr std::size_t kBootArchOffset = 109;
constexpr BYTE kLegacyDevices = 0x01;
// The OEM ID of the standard table header.
constexpr std::size_t kOemIdOffset = 10;
constexpr std::size_t kOemIdLength = 6;

using Key = common::RegKey;

// The whole stored table: its size first, then the bytes.
bool ReadTable(HKEY key, std::vector<BYTE>& table) {
    DWORD size = 0;
    // The first query passes no buffer and only learns the size. The second reads into a buffer of
    // that size, and resize keeps only the bytes the second read reports.
    if (RegQueryValueEx(key, kTableValue, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    table.assign(size, 0);
    if (RegQueryValueEx(key, kTableValue, nullptr, nullptr, table.data(), &size) != ERROR_SUCCESS)
        return false;
    table.resize(size);
    return true;
}

}  // namespace

std::int32_t IsNotebook() {
    HANDLE device = CreateFile("\\\\.\\BEXOD", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only whether the device opens matters; the handle is closed at once.
    if (device == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(device);
    return 1;
}

std::int32_t GetMachineType() {
    Key top;
    if (!top.Open(HKEY_LOCAL_MACHINE, kFadtKey, KEY_ENUMERATE_SUB_KEYS)) return kAcpiKeyNotOpened;
    std::string name;
    // Only sub-key 0 is followed at each level, unlike FindAcpiTable. A missing first sub-key at
    // level 2 or level 3 gives the same kAcpiLevel23NotFound.
    if (!top.SubKey(0, name)) return kAcpiLevel1NotFound;
    std::string path = std::string(kFadtKey) + "\\" + name;
    Key level1;
    if (!level1.Open(HKEY_LOCAL_MACHINE, path, KEY_READ)) return kAcpiLevel1NotOpened;
    if (!level1.SubKey(0, name)) return kAcpiLevel23NotFound;
    path += "\\" + name;
    Key level2;
    if (!level2.Open(HKEY_LOCAL_MACHINE, path, KEY_READ)) return kAcpiLevel23NotOpened;
    if (!level2.SubKey(0, name)) return kAcpiLevel23NotFound;
    path += "\\" + name;
    Key level3;
    if (!level3.Open(HKEY_LOCAL_MACHINE, path, KEY_READ)) return kAcpiLevel23NotOpened;
    // Read whole: the FADT of ACPI 2.0 and later is 244 bytes and longer.
    std::vector<BYTE> fadt;
    if (!ReadTable(level3.Handle(), fadt) || fadt.size() <= kBootArchOffset)
        return kAcpiTableNotRead;
    // Table errors are 100 and up, so callers can tell them apart from this 0 or 1 answer.
    return (fadt[kBootArchOffset] & kLegacyDevices) ? 0 : 1;
}

std::int32_t FindAcpiTable(const char* tableKey, std::vector<BYTE>& table) {
    Key top;
    if (!top.Open(HKEY_LOCAL_MACHINE, tableKey, KEY_ENUMERATE_SUB_KEYS)) return kAcpiKeyNotOpened;
    // Depth first, at most eight sub-keys a level; the first table that can be sized decides.
    for (DWORD i = 0; i < 8; ++i) {
        std::string name1;
        if (!top.SubKey(i, name1)) return kAcpiLevel1NotFound;
        std::string path1 = std::string(tableKey) + "\\" + name1;
        Key level1;
        if (!level1.Open(HKEY_LOCAL_MACHINE, path1, KEY_READ)) return kAcpiLevel1NotOpened;
        for (DWORD j = 0; j < 8; ++j) {
            std::string name2;
            if (!level1.SubKey(j, name2)) return kAcpiLevel23NotFound;
            std::string path2 = path1 + "\\" + name2;
            Key level2;
            if (!level2.Open(HKEY_LOCAL_MACHINE, path2, KEY_READ)) return kAcpiLevel23NotOpened;
            for (DWORD k = 0; k < 8; ++k) {
                std::string name3;
                if (!level2.SubKey(k, name3)) return kAcpiLevel23NotFound;
                Key level3;
                if (!level3.Open(HKEY_LOCAL_MACHINE, path2 + "\\" + name3, KEY_READ))
                    return kAcpiLevel23NotOpened;
                DWORD size = 0;
                // Only a level-3 key whose table value can be sized is read. A failed size query
                // moves on to the next sibling.
                if (RegQueryValueEx(level3.Handle(), kTableValue, nullptr, nullptr, nullptr,
                                    &size) != ERROR_SUCCESS)
                    continue;
                return ReadTable(level3.Handle(), table) ? kAcpiTableFound : kAcpiTableNotRead;
            }
        }
    }
    return kAcpiNoCandidate;
}

std::int32_t GetACPIOEMID() {
    std::vector<BYTE> dsdt;
    std::int32_t found = FindAcpiTable(kDsdtKey, dsdt);
    if (found != kAcpiTableFound) return found;
    // The OEM ID needs bytes 10 to 15, so a table shorter than 16 bytes counts as not read.
    if (dsdt.size() < kOemIdOffset + kOemIdLength) return kAcpiTableNotRead;
    return ClassifyACPIOEMID(reinterpret_cast<const char*>(dsdt.data() + kOemIdOffset));
}

std::int32_t GetMachineTypeBySearch() {
    std::vector<BYTE> fadt;
    std::int32_t found = FindAcpiTable(kFadtKey, fadt);
    if (found != kAcpiTableFound) return found;
    // A FADT too short to hold the boot architecture flags cannot tell.
    if (fadt.size() <= kBootArchOffset) return kAcpiTableNotRead;
    return (fadt[kBootArchOffset] & kLegacyDevices) ? 0 : 1;
}

std::int32_t ClassifyACPIOEMID(const char* oemId) {
    char text[kOemIdLength + 1];
    // The six bytes are copied and terminated so that strcmp compares exactly six characters; the
    // table's OEM ID has no terminator of its own.
    std::memcpy(text, oemId, kOemIdLength);
    text[kOemIdLength] = '\0';
    if (std::strcmp(text, "KALVOR") == 0) return kOemKalvor;
    if (std::strcmp(text, "KALZEL") == 0) return kOemKalzel;
    return kOemOther;
}

std::int32_t GetSupportNO() {
    // For a notebook, GetMachineType's 0 gives 30, its 1 gives 40, and a table error gives 0. For
    // a desktop, 1 gives 20 and an error gives 0. Otherwise the OEM ID decides between 10 and 11,
    // and a failed DSDT lookup also gives 11.
    if (IsNotebook() == 1) {
        std::int32_t type = GetMachineType();
        if (type == 0) return 30;
        if (type == 1) return 40;
        return 0;
    }
    std::int32_t type = GetMachineType();
    if (type == 1) return 20;
    if (type != 0) return 0;
    return GetACPIOEMID() == kOemKalzel ? 10 : 11;
}

std::int32_t GetMachineTypeFromReg() {
    char text[16];
    DWORD type = 0;
    DWORD size = sizeof text;
    // The read is bounded by the 16-byte buffer. A failed read returns 0, the same as an unknown
    // value.
    if (common::GetRegValue(HKEY_LOCAL_MACHINE, common::kProductRegistryKey, "MachineType", &type,
                            reinterpret_cast<BYTE*>(text), &size) != 0)
        return 0;
    // The string is bounded by the size the read returned, through common::TextLength, so the
    // buffer is never read past that size.
    std::string value(text, common::TextLength(text, size));
    if (value == "KAL") return 30;
    if (value == "ZEL") return 10;
    if (value == "QD") return 50;
    return 0;
}

}  // namespace kal::assist
