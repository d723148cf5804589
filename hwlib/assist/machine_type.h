// Machine type and support number from the local machine's firmware-access device and ACPI
// tables. One source, compiled into KALAssist and the installer's custom actions.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/types.h"

namespace kal::assist {

// Failures of the ACPI table searches in the registry.
inline constexpr std::int32_t kAcpiKeyNotOpened = 100;  // HARDWARE\ACPI\FADT or \DSDT
inline constexpr std::int32_t kAcpiLevel1NotFound = 101;
inline constexpr std::int32_t kAcpiLevel1NotOpened = 102;
inline constexpr std::int32_t kAcpiLevel23NotFound = 103;
inline constexpr std::int32_t kAcpiLevel23NotOpened = 104;
inline constexpr std::int32_t kAcpiTableNotRead = 105;
inline constexpr std::int32_t kAcpiNoCandidate = 106;

inline constexpr std::int32_t kAcpiTableFound = 0;

// Classes of the DSDT's OEM ID.
inline constexpr std::int32_t kOemKalvor = 0;
inline constexpr std::int32_t kOemKalzel = 1;
inline constexpr std::int32_t kOemOther = 2;

// 1: the firmware-access device \\.\BEXOD opens for reading (a notebook of the range).
std::int32_t IsNotebook();
// 1: the FADT declares no legacy devices; 0: it does; else an ACPI table error (100-105).
std::int32_t GetMachineType();
// ClassifyACPIOEMID of the first DSDT found; else an ACPI table error (100-106).
std::int32_t GetACPIOEMID();
// The installer's variant of GetMachineType: the FADT found by GetACPIOEMID's search; a FADT
// too short to hold byte 109 gives kAcpiTableNotRead.
std::int32_t GetMachineTypeBySearch();
// The first ACPI table under HKLM\`tableKey` whose value can be sized, searching up to eight
// sub-keys at each of the three levels: kAcpiTableFound with its bytes, else an ACPI table
// error (100-106).
std::int32_t FindAcpiTable(const char* tableKey, std::vector<win::BYTE>& table);
// The six OEM-ID bytes compared exactly: 0 "KALVOR", 1 "KALZEL", 2 anything else.
std::int32_t ClassifyACPIOEMID(const char* oemId);
// 30/40 notebook with/without legacy devices; 10 desktop with legacy devices and a KALZEL
// DSDT, 11 other desktops with legacy devices, 20 without; 0 when the legacy test fails.
std::int32_t GetSupportNO();
// The installed edition: "KAL" 30, "ZEL" 10, "QD" 50, anything else or nothing 0.
std::int32_t GetMachineTypeFromReg();

}  // namespace kal::assist
