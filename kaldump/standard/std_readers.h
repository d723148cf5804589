// The readers of the 25 groups of the Standard Information section: each reads its group from
// WMI on the exported machine into a GroupValueTable in label order and logs its failures under
// its own place. Properties and their treatment per attribute are the catalogue's rows; what
// the exporter counts, fetches, fills and logs is its own (kStdGroupReaders).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kaldump/engine/export_engine.h"
#include "kaldump/standard/standard_tables.h"
#include "platform/automation/variant.h"
#include "views/basics/dmtf_groups.h"

namespace kal::dump {

// What a reader hands the writer: one row, or one row per instance. Every row has one spare
// slot after the printed ones, and a table of rows one spare row after the instances (with no
// instance: the no-instance row and the spare row).
struct GroupValueTable {
    bool singleRow = true;
    std::vector<std::vector<win::Variant>> rows;

    static GroupValueTable Single(std::size_t slots);
    static GroupValueTable Rows(std::size_t rows, std::size_t slots);
};

enum class StdReaderKind : std::uint8_t {
    kKeyed,       // counts the class, then fetches the keys "1" to the count
    kWalkRows,    // counts the query's instances, then walks them again into rows
    kWalkSingle,  // one walk into the single row; the last instance stays
    kFixed,       // no query: the same values on every machine
    kSlotCount,   // the number of another group's instances; fails to its caller
};

enum class StdFill : std::uint8_t { kNone, kNoValueText, kEmptyText };

struct StdGroupReader {
    int group;
    std::string_view name;  // "ReadStdDisks"
    StdReaderKind kind;
    bool singleRow;
    std::string_view countedClass;  // the class of the query
    std::string_view keyedClass;    // the class of the instance monikers
    std::string_view place;         // where its failures and its block's are logged
    StdFill noInstanceFill;         // what the printed slots of row 0 get with no instance

    std::size_t Printed() const { return basics::Group(group).AttributeCount(); }
};

inline constexpr std::array<StdGroupReader, basics::kGroupCount> kStdGroupReaders = {{
    {1, "ReadStdComponentId", StdReaderKind::kKeyed, true, "DMTF_ComponentID", "DMTF_ComponentID",
     "Standard Information (DMTF|ComponentID|001)", StdFill::kNoValueText},
    {2, "ReadStdDisks", StdReaderKind::kKeyed, false, "DMTF_DISKS", "DMTF_Disks",
     "Standard Information (DMTF|Disks|002)", StdFill::kNoValueText},
    {3,
     "ReadStdGeneralInformation",
     StdReaderKind::kWalkSingle,
     true,
     "DMTF_GeneralInformation",
     {},
     "Standard Information (DMTF|General Information|001)",
     StdFill::kNoValueText},
    {4,
     "ReadStdKeyboard",
     StdReaderKind::kWalkRows,
     false,
     "Win32_Keyboard",
     {},
     "Standard Information (DMTF|Keyboard|003)",
     StdFill::kNoValueText},
    // The place has always said "system".
    {5,
     "ReadStdOperatingSystem",
     StdReaderKind::kWalkSingle,
     true,
     "Win32_OperatingSystem",
     {},
     "Standard Information (DMTF|Operating system|001)",
     StdFill::kNoValueText},
    {6, "ReadStdPhysicalContainer", StdReaderKind::kKeyed, false,
     "DMTF_PhysicalContainerGlobalTable", "DMTF_PhysicalContainerGlobalTable",
     "Standard Information (DMTF|Physical Container Global Table|001)", StdFill::kNoValueText},
    {7, "ReadStdProcessor", StdReaderKind::kKeyed, false, "DMTF_Processor", "DMTF_Processor",
     "Standard Information (DMTF|Processor|003)", StdFill::kNoValueText},
    {8,
     "ReadStdSystemBios",
     StdReaderKind::kWalkSingle,
     true,
     "DMTF_SystemBIOS",
     {},
     "Standard Information (DMTF|System BIOS|001)",
     StdFill::kNoValueText},
    {9, "ReadStdSystemCache", StdReaderKind::kKeyed, false, "DMTF_SystemCache", "DMTF_SystemCache",
     "Standard Information (DMTF|System Cache|002)", StdFill::kNoValueText},
    {10, "ReadStdSystemSlots", StdReaderKind::kKeyed, false, "DMTF_SystemSlot", "DMTF_SystemSlot",
     "Standard Information (DMTF|System Slots|003)", StdFill::kNoValueText},
    {11,
     "ReadStdVideoBios",
     StdReaderKind::kFixed,
     true,
     {},
     {},
     "Standard Information (DMTF|Video BIOS|001)",
     StdFill::kNone},
    {12,
     "ReadStdVideo",
     StdReaderKind::kWalkRows,
     false,
     "Win32_VideoController",
     {},
     "Standard Information (DMTF|Video|002)",
     StdFill::kEmptyText},
    {13, "ReadStdMemoryDevice", StdReaderKind::kKeyed, false, "DMTF_MemoryDevice",
     "DMTF_MemoryDevice", "Standard Information (DMTF|Memory Device|001)", StdFill::kEmptyText},
    {14, "ReadStdMemoryArrayMappedAddress", StdReaderKind::kKeyed, false,
     "DMTF_MemoryArrayMappedAddress", "DMTF_MemoryArrayMappedAddress",
     "Standard Information (DMTF|Memory Array Mapped Address|001)", StdFill::kEmptyText},
    {15, "ReadStdMemoryDeviceMappedAddress", StdReaderKind::kKeyed, false,
     "DMTF_MemoryDeviceMappedAddress", "DMTF_MemoryDeviceMappedAddress",
     "Standard Information (DMTF|Memory Device Mapped Address|001)", StdFill::kEmptyText},
    {16, "ReadStdPhysicalMemoryArray", StdReaderKind::kKeyed, false, "DMTF_PhysicalMemoryArray",
     "DMTF_PhysicalMemoryArray", "Standard Information (DMTF|Physical Memory Array|001)",
     StdFill::kEmptyText},
    {17,
     "ReadStdNetworkAdapter802Port",
     StdReaderKind::kFixed,
     true,
     {},
     {},
     "Standard Information (DMTF|Network Adapter 802 Port|001)",
     StdFill::kNone},
    {18,
     "ReadStdNetworkAdapterDriver",
     StdReaderKind::kFixed,
     true,
     {},
     {},
     "Standard Information (DMTF|Network Adapter Driver|001)",
     StdFill::kNone},
    {19, "ReadStdPointingDevice", StdReaderKind::kKeyed, false, "DMTF_PointingDevice",
     "DMTF_PointingDevice", "Standard Information (DMTF|Pointing Device|001)",
     StdFill::kNoValueText},
    {20,
     "ReadStdPortableBattery",
     StdReaderKind::kWalkRows,
     false,
     "DMTF_PortableBattery",
     {},
     "Standard Information (DMTF|Portable Battery|001)",
     StdFill::kEmptyText},
    {21, "ReadStdDynamicStates", StdReaderKind::kKeyed, false, "DMTF_DynamicStates",
     "DMTF_DynamicStates", "Standard Information (DMTF|Dynamic States|001)", StdFill::kNoValueText},
    {22, "ReadStdSystemMemorySettings", StdReaderKind::kKeyed, false, "DMTF_SystemMemorySettings",
     "DMTF_SystemMemorySettings", "Standard Information (DMTF|System Memory Settings|001)",
     StdFill::kNoValueText},
    {23,
     "ReadStdMotherboard",
     StdReaderKind::kSlotCount,
     true,
     "DMTF_SystemSlot",
     {},
     "Standard Information (DMTF|Motherboard|001)",
     StdFill::kNone},
    {24, "ReadStdParallelPorts", StdReaderKind::kKeyed, false, "DMTF_ParallelPorts",
     "DMTF_ParallelPorts", "Standard Information (DMTF|Parallel Ports|003)", StdFill::kEmptyText},
    {25, "ReadStdSerialPorts", StdReaderKind::kKeyed, false, "DMTF_SerialPorts", "DMTF_SerialPorts",
     "Standard Information (DMTF|Serial Ports|003)", StdFill::kEmptyText},
}};

constexpr const StdGroupReader& StdReaderOf(int group) {
    return kStdGroupReaders.at(static_cast<std::size_t>(group - 1));
}

// Group n's reader, 1 to 25. Only the Motherboard reader raises (a failure of its count).
GroupValueTable ReadStdGroup(int group, ExportEngine& engine, const StandardTables& tables);

GroupValueTable ReadStdComponentId(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdDisks(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdGeneralInformation(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdKeyboard(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdOperatingSystem(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdPhysicalContainer(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdProcessor(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdSystemBios(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdSystemCache(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdSystemSlots(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdVideoBios(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdVideo(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdMemoryDevice(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdMemoryArrayMappedAddress(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdMemoryDeviceMappedAddress(ExportEngine& engine,
                                                 const StandardTables& tables);
GroupValueTable ReadStdPhysicalMemoryArray(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdNetworkAdapter802Port(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdNetworkAdapterDriver(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdPointingDevice(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdPortableBattery(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdDynamicStates(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdSystemMemorySettings(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdMotherboard(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdParallelPorts(ExportEngine& engine, const StandardTables& tables);
GroupValueTable ReadStdSerialPorts(ExportEngine& engine, const StandardTables& tables);

}  // namespace kal::dump
