// The value-name tables (`ValueNameTable`): the names of the coded DMTF attributes, in the order
// in which they are built, and the four single texts of the view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "views/basics/resource_tables.h"

namespace kal::basics {

// The 23 tables in build order; the exporter numbers them 1 to 23 in the same order.
enum class NameTable : std::uint8_t {
    // Each enumerator's value is its table's index in kValueNameTables and in NameTables, so
    // inserting an enumerator shifts every later table.
    kScanMode,
    kPrimaryBios,
    kChassisType,
    // Decoded with the code itself as the slot: code 0 names "False" and code 1 names "True".
    kChassisLock,
    kBootupState,
    kPowerState,
    kThermalState,
    kContainerSecurity,
    kStorageType,
    kStorageInterface,
    kMediaLoaded,
    kRemovableDrive,
    // Shares resource numbers 1351 and 1352 with kRemovableDrive, so both tables get the same
    // texts.
    kRemovableMedia,
    kProcessorType,
    // Reached through kProcessorFamilyMap rather than through code - 1, so its slots follow the
    // map, not the codes.
    kProcessorFamily,
    kProcessorUpgrade,
    kProcessorStatus,
    kMemoryFormFactor,
    kMemoryType,
    kMemoryTypeDetail,
    // Codes 1 to 10 and 160 to 164 reach this table through kMemoryArrayLocationMap.
    kMemoryArrayLocation,
    kMemoryArrayUse,
    kMemoryErrorCorrection,
};
// Must equal the number of enumerators, because it sizes both kValueNameTables and NameTables.
inline constexpr std::size_t kNameTableCount = 23;

// Describes how one table is built. From resources, the table gets `slots` entries, and the
// numbers from firstNumber upward fill slots 0 upward. For example, chassis type asks for 1201 to
// 1223 for slots 0 to 22 and leaves slots 23 and 24 unset. Without resources, the table holds
// exactly its English texts.
struct ValueNameTableDef {
    NameTable id;
    std::string_view name;     // "ScanModeNames"
    std::int32_t firstNumber;  // resource number of slot 0
    std::size_t numbers;       // numbers asked for, firstNumber upward
    std::size_t slots;         // slots when built from resources; the rest stay unset
    std::span<const std::string_view> english;  // the table when built without resources
};

namespace detail {
inline constexpr std::string_view kScanModeEnglish[] = {
    "Other",
    "Unknown",
    "Interlaced",
    "Non Interlaced",
};
// Shared by five tables: primary BIOS, chassis lock, media loaded, removable drive and removable
// media.
inline constexpr std::string_view kFalseTrueEnglish[] = {
    "False",
    "True",
};
// Under code - 1, code 10 names slot 9, "Notebook". Code 24 names slot 23, which lies past the end
// of this English table and is a failure. In the 25-slot resource table, slot 23 is unset, so the
// same code gives no name and no failure.
inline constexpr std::string_view kChassisTypeEnglish[] = {
    "Other",
    "Unknown",
    "Desktop",
    "Low Profile Desktop",
    "Pizza Box",
    "Mini Tower",
    "Tower",
    "Portable",
    "LapTop",
    "Notebook",
    "Hand Held",
    "Docking Station",
    "All in One",
    "Sub Notebook",
    "Space-saving",
    "Lunch Box",
    "Main System Chassis",
    "Expansion Chassis",
    "SubChassis",
    "Bus Expansion Chassis",
    "Peripheral Chassis",
    "RAID Chassis",
    "Rack Mount Chassis",
};
// Shared by the bootup, power and thermal state tables; code 3 names "OK".
inline constexpr std::string_view kHealthStateEnglish[] = {
    "Other", "Unknown", "OK", "Warning", "Critical", "Non-Recoverable",
};
// Code 3 names slot 2, "No Security Breach Detected".
inline constexpr std::string_view kContainerSecurityEnglish[] = {
    "Other",
    "Unknown",
    "No Security Breach Detected",
    "Container security breach attempted",
    "Container security breached",
};
inline constexpr std::string_view kStorageTypeEnglish[] = {
    "Other",
    "Unknown",
    "Hard Disk",
    "Floppy Disk",
    "Optical ROM",
    "Optical WORM",
    "TOptical RW",
    "Compact Disk",
    "Flash Disk",
    "Bernoulli",
    "Optical Floppy Disk",
    "Digital Versatile Disk (DVD) Drive",
    "Digital Versatile Disk (DVD) RAM Drive",
};
// There are 15 names here but 16 requested numbers. Code 16 is named only by a resource build; on
// this English table it fails as out of range.
inline constexpr std::string_view kStorageInterfaceEnglish[] = {
    "Other",
    "Unknown",
    "SCSI",
    "ESDI",
    "IDE",
    "CMD",
    "IPI",
    "ST506",
    "DSSI",
    "Parallel Port",
    "HIPPI",
    "QIC2",
    "Floppy Disk Interface",
    "PCMCIA",
    "Enhanced ATA/IDE",
};
// Code 3 names slot 2, "Central Processor".
inline constexpr std::string_view kProcessorTypeEnglish[] = {
    "Other", "Unknown", "Central Processor", "Math Processor", "DSP Processor", "Video Processor",
};
// Slot order follows kProcessorFamilyMap, not the codes: codes 1 to 19 fill slots 0 to 18, code 24
// starts slot 19, code 500 names slot 95, and codes 185 and 131 name the last two slots, 96 and
// 97. All 98 slots are filled under either build, since numbers equals slots.
inline constexpr std::string_view kProcessorFamilyEnglish[] = {
    "Other",
    "Unknown",
    "8086",
    "80286",
    "80386",
    "80486",
    "8087",
    "80287",
    "80387",
    "80487",
    "Pentium(R) Brand",
    "Pentium(R) Pro",
    "Pentium(R) II",
    "Pentium(R) Processor with MMX(TM) Technology",
    "Celeron(TM)",
    "Pentium(R) II Xeon(TM)",
    "Pentium(R) III",
    "M1 Family",
    "M2 Family",
    "AMD Duron(TM) Processor Family",
    "K5 Family",
    "K6 Family",
    "K6-2",
    "K6-3",
    "AMD Athlon(TM) Processor Family",
    "AMD29000 Family",
    "K6-2+",
    "Power PC Family",
    "Power PC 601",
    "Power PC 603",
    "Power PC 603+",
    "Power PC 604",
    "Power PC 620",
    "Power PC X704",
    "Power PC 750",
    "Alpha Family",
    "Alpha 21064",
    "Alpha 21066",
    "Alpha 21164",
    "Alpha 21164PC",
    "Alpha 21164a",
    "Alpha 21264",
    "Alpha 21364",
    "MIPS Family",
    "MIPS R4000",
    "MIPS R4200",
    "MIPS R4400",
    "MIPS R4600",
    "MIPS R10000",
    "SPARC Family",
    "SuperSPARC",
    "microSPARC II",
    "microSPARC IIep",
    "UltraSPARC",
    "UltraSPARC II",
    "UltraSPARC IIi",
    "UltraSPARC III",
    "UltraSPARC IIIi",
    "68040",
    "68xxx Family",
    "68000",
    "68010",
    "68020",
    "68030",
    "Hobbit Family",
    "Crusoe(TM) TM5000 Family",
    "Crusoe(TM) TM3000 Family",
    "Weitek",
    "Itanium(TM) Processor",
    "PA-RISC Family",
    "PA-RISC 8500",
    "PA-RISC 8000",
    "PA-RISC 7300LC",
    "PA-RISC 7200",
    "PA-RISC 7100LC",
    "PA-RISC 7100",
    "V30 Family",
    "Pentium(R) III Xeon(TM)",
    "Pentium(R) III Processor with Intel(R) SpeedStep(TM) Technology",
    "Pentium(R) 4 Processor",
    "AS400 Family",
    "IBM390 Family",
    "G4",
    "G5",
    "i860",
    "i960",
    "SH-3",
    "SH-4",
    "ARM",
    "StrongARM",
    "6x86",
    "MediaGX",
    "MII",
    "WinChip",
    "DSP",
    "Video Processo",
    "Pentium(R) M Processor",
    "AMD Athlon(TM) 64 Processor Family",
};
// Code 6 names slot 5, "None". A resource build adds an unset 18th slot, so code 18 gives no name
// there but fails on this table of 17.
inline constexpr std::string_view kProcessorUpgradeEnglish[] = {
    "Other",
    "Unknown",
    "Daughter Board",
    "ZIF Socket",
    "Replacement/Piggy Back",
    "None",
    "LIF Socket",
    "Slot 1",
    "Slot 2",
    "370 Pin Socket",
    "Slot A",
    "Slot M",
    "Socket 423",
    "Socket A (Socket 462)",
    "Socket 478",
    "Socket 754",
    "Socket 940",
};
inline constexpr std::string_view kProcessorStatusEnglish[] = {
    "Other", "Unknown", "Enabled", "Disabled by user", "Disabled by firmware", "Idle",
};
// Code 13 names slot 12, "SODIMM", and code 9 names slot 8, "DIMM".
inline constexpr std::string_view kMemoryFormFactorEnglish[] = {
    "Other", "Unknown", "SIMM",         "SIP",  "Chip",   "DIP",   "ZIP", "Proprietary Card",
    "DIMM",  "TSOP",    "Row of chips", "RIMM", "SODIMM", "SRIMM",
};
// Codes 1 to 18 name these entries. Code 19 meets the unset slot 18 of a resource build, and any
// higher code is out of range under either build.
inline constexpr std::string_view kMemoryTypeEnglish[] = {
    "Other",  "Unknown", "DRAM",  "EDRAM", "VRAM",  "SRAM",  "RAM",   "ROM",   "FLASH",
    "EEPROM", "FEPROM",  "EPROM", "CDRAM", "3DRAM", "SDRAM", "SGRAM", "RDRAM", "DDR",
};
// Holds 12 texts, but a resource build gives 19 slots, so slots 12 to 18 stay unset there and
// codes 13 to 19 give no name.
inline constexpr std::string_view kMemoryTypeDetailEnglish[] = {
    "Other",       "Unknown", "fast paged", "static column", "pseudo-static", "RAMBUS",
    "Synchronous", "CMOS",    "EDO",        "Window DRAM",   "Cache DRAM",    "Non-volatile",
};
// Through the location map, slots 0 to 9 answer codes 1 to 10 and slots 10 to 14 answer codes 160
// to 164. For example, code 3 names "System board or motherboard".
inline constexpr std::string_view kMemoryArrayLocationEnglish[] = {
    "Other",
    "Unknown",
    "System board or motherboard",
    "ISA add-on card",
    "EISA add-on card",
    "PCI add-on card",
    "MCA add-on card",
    "PCMCIA add-on card",
    "Proprietary add-on card",
    "NuBus",
    "PC-98/C20 add-on card",
    "PC-98/C24 add-on card",
    "PC-98/E add-on card",
    "PC-98/Local bus add-on card",
    "PC-98/Card slot add-on card",
};
// Code 3 names slot 2, "System memory".
inline constexpr std::string_view kMemoryArrayUseEnglish[] = {
    "Other",        "Unknown",          "System memory", "Video memory",
    "Flash memory", "Non Volatile RAM", "Cache Memory",
};
// Code 3 names slot 2, "None", which is a real name and not a missing one.
inline constexpr std::string_view kMemoryErrorCorrectionEnglish[] = {
    "Other", "Unknown", "None", "Parity", "Single Bit ECC", "MultiBit ECC", "CRC",
};
}  // namespace detail

// Names are exact, slips included ("LapTop", "TOptical RW", "Video Processo"). Storage interface
// has a 16th resource text without an English counterpart; memory type detail keeps 7 unset
// slots after its 12 texts.
inline constexpr std::array<ValueNameTableDef, kNameTableCount> kValueNameTables = {{
    {NameTable::kScanMode, "ScanModeNames", 1101, 4, 5, detail::kScanModeEnglish},
    {NameTable::kPrimaryBios, "PrimaryBiosNames", 1151, 2, 3, detail::kFalseTrueEnglish},
    {NameTable::kChassisType, "ChassisTypeNames", 1201, 23, 25, detail::kChassisTypeEnglish},
    {NameTable::kChassisLock, "ChassisLockNames", 1251, 2, 3, detail::kFalseTrueEnglish},
    {NameTable::kBootupState, "BootupStateNames", 1261, 6, 7, detail::kHealthStateEnglish},
    {NameTable::kPowerState, "PowerStateNames", 1271, 6, 7, detail::kHealthStateEnglish},
    {NameTable::kThermalState, "ThermalStateNames", 1281, 6, 7, detail::kHealthStateEnglish},
    {NameTable::kContainerSecurity, "ContainerSecurityNames", 1291, 5, 6,
     detail::kContainerSecurityEnglish},
    {NameTable::kStorageType, "StorageTypeNames", 1301, 13, 14, detail::kStorageTypeEnglish},
    {NameTable::kStorageInterface, "StorageInterfaceNames", 1321, 16, 16,
     detail::kStorageInterfaceEnglish},
    {NameTable::kMediaLoaded, "MediaLoadedNames", 1341, 2, 3, detail::kFalseTrueEnglish},
    {NameTable::kRemovableDrive, "RemovableDriveNames", 1351, 2, 3, detail::kFalseTrueEnglish},
    {NameTable::kRemovableMedia, "RemovableMediaNames", 1351, 2, 3, detail::kFalseTrueEnglish},
    {NameTable::kProcessorType, "ProcessorTypeNames", 1371, 6, 7, detail::kProcessorTypeEnglish},
    {NameTable::kProcessorFamily, "ProcessorFamilyNames", 1381, 98, 98,
     detail::kProcessorFamilyEnglish},
    {NameTable::kProcessorUpgrade, "ProcessorUpgradeNames", 1481, 17, 18,
     detail::kProcessorUpgradeEnglish},
    {NameTable::kProcessorStatus, "ProcessorStatusNames", 1501, 6, 7,
     detail::kProcessorStatusEnglish},
    {NameTable::kMemoryFormFactor, "MemoryFormFactorNames", 1521, 14, 15,
     detail::kMemoryFormFactorEnglish},
    {NameTable::kMemoryType, "MemoryTypeNames", 1541, 18, 19, detail::kMemoryTypeEnglish},
    {NameTable::kMemoryTypeDetail, "MemoryTypeDetailNames", 1561, 12, 19,
     detail::kMemoryTypeDetailEnglish},
    {NameTable::kMemoryArrayLocation, "MemoryArrayLocationNames", 1601, 15, 16,
     detail::kMemoryArrayLocationEnglish},
    {NameTable::kMemoryArrayUse, "MemoryArrayUseNames", 1621, 7, 8, detail::kMemoryArrayUseEnglish},
    {NameTable::kMemoryErrorCorrection, "MemoryErrorCorrectionNames", 1631, 7, 8,
     detail::kMemoryErrorCorrectionEnglish},
}};

// Indexes the array by the enumerator's value, which is correct only while the array lists the
// tables in enum order.
constexpr const ValueNameTableDef& TableDef(NameTable id) {
    return kValueNameTables[static_cast<std::size_t>(id)];
}

// The single texts of the view, with their built-in English.
inline constexpr NumberedText kNoValueTextSource{211, "<Empty>"};
// The first decision resolves 211 and then 221, and the second resolves 1121 and then 1122.
// Without a component, each text ends as its English.
inline constexpr NumberedText kChildLabelSource{221, "Index"};
inline constexpr NumberedText kHarddiskTextSource{1121, "Harddisk"};
inline constexpr NumberedText kHddTextSource{1122, "HDD"};

// The built tables, indexed by NameTable.
using NameTables = std::array<SlotTable, kNameTableCount>;

// Filled in place by LoadValueNameTables. A failed load leaves each member it did not reach as it
// was, so earlier contents carry through.
struct ValueNames {
    std::string noValueText;   // `NoValueText`: shown for a Null property
    std::string childLabel;    // `ChildLabel`: instance nodes are ChildLabel & k
    std::string harddiskText;  // `HarddiskText`
    std::string hddText;       // `HddText`
    NameTables tables;

    // Reads a table by the enumerator's position in `tables`.
    const SlotTable& operator[](NameTable id) const { return tables[static_cast<std::size_t>(id)]; }
};

// Builds the four texts and the 23 tables with three decisions on the resource component, each
// opened anew: NoValueText and ChildLabel; HarddiskText and HddText; all 23 tables. A failing
// request stops the build there; what was not reached keeps what it held.
LoadOutcome LoadValueNameTables(ValueNames& names, const ResourceOpener& open);

}  // namespace kal::basics
