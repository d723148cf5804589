// The row tables of the group readers: per attribute, in label order, the property that fills
// its slot and how the value is shown; per group, what its reader does around the rows. One
// reader engine walks these tables. The exporter reads the same groups with its own rules: it
// may take the rows (property and treatment per attribute) and keeps its own shapes and fills.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "views/basics/dmtf_groups.h"
#include "views/basics/value_decoders.h"

namespace kal::basics {

enum class ShowAs : std::uint8_t {
    kAsRead,           // the property's value as WMI gives it
    kDecoded,          // the group's decoder with the row's attribute number
    kNoValue,          // NoValueText, nothing read
    kEmptyText,        // the empty text, nothing read
    kInstanceNumber,   // the walk counter at the instance read (an Integer)
    kFixedOne,         // the Integer 1, nothing read
    kJoinedLines,      // "" gives NoValueText; each CR LF pair becomes one blank
    kKeptLines,        // "" gives NoValueText; a Null stays Null; line breaks stay
    kVersionWithPack,  // property & " " & secondProperty; no pack: the version alone
    kBootDevice,       // HddText when the value holds HarddiskText (exact case), else as read
    kScanModeName,     // codes 1 to 4 name ScanModeNames slots 0 to 3; others give nothing
    kCapacity,         // the 32-bit pattern with only the top bit set shows "Unknown" (1102)
    kSlotCount,        // the count of the System Slots group, nothing read of this group
};

struct ReaderRow {
    std::int16_t attribute;     // 1-based row in the group's label table
    std::string_view property;  // empty for a row that reads nothing
    ShowAs shownAs;
    std::string_view secondProperty = {};  // kVersionWithPack: the pack's property
};

// What a reader shows after a read in which something failed.
enum class FailureMessage : std::uint8_t {
    kCommon,      // texts 102 and 103, or "Failed to create object." and its title
    kOwnEnglish,  // as kCommon, but the built-in text is "Failed to create object.."
    kSilent,      // failures are passed over without a word
};

// What fills the attribute slots when the group's own count gives 0 after the walk.
enum class NoInstanceFill : std::uint8_t {
    kNone,
    kEmptyText,
    kNoValueText,
};

struct GroupReader {
    int group;
    std::string_view name;  // "GetDisksValues"
    bool runsQuery;         // queries and walks the catalogue's class read
    std::size_t slots;      // the size of the value list
    FailureMessage message;
    NoInstanceFill noInstanceFill;
    std::span<const ReaderRow> rows;
};

namespace detail {
constexpr ReaderRow AsRead(std::int16_t attribute, std::string_view property) {
    return {attribute, property, ShowAs::kAsRead};
}
constexpr ReaderRow Coded(std::int16_t attribute, std::string_view property) {
    return {attribute, property, ShowAs::kDecoded};
}
constexpr ReaderRow Fixed(std::int16_t attribute, ShowAs shownAs) {
    return {attribute, {}, shownAs};
}
}  // namespace detail

// Group 1: the label says "Manufacturer", the property is Manufacture.
inline constexpr ReaderRow kComponentIdRows[] = {
    {1, "Manufacture", ShowAs::kAsRead},  {2, "Product", ShowAs::kAsRead},
    {3, "Version", ShowAs::kAsRead},      {4, "SerialNumber", ShowAs::kAsRead},
    {5, "Installation", ShowAs::kAsRead}, {6, "Verify", ShowAs::kAsRead},
    {7, "UUID", ShowAs::kAsRead},
};

namespace detail {
inline constexpr ReaderRow kDisksRows[] = {
    Coded(1, "StorageType"),
    AsRead(2, "Index"),
    Coded(3, "StorageInterfaceType"),
    AsRead(4, "InterfaceDescription"),
    Coded(5, "MediaLoaded"),
    Coded(6, "RemovableDrive"),
    Coded(7, "RemovableMedia"),
    AsRead(8, "DeviceID"),
    AsRead(9, "LogicalUnitNumber"),
    AsRead(10, "NumberofPhysicalCylinders"),
    AsRead(11, "NumberofPhysicalSectorsperTrack"),
    AsRead(12, "NumberofPhysicalHeads"),
    AsRead(13, "PhysicalCylinderforWritePrecompensation"),
    AsRead(14, "PhysicalCylinderforLandingZone"),
    AsRead(15, "SectorSize"),
    AsRead(16, "TotalPhysicalSize"),
    AsRead(17, "NumberofCurrentBadBlocksorSectors"),
    AsRead(18, "Partitions"),
    AsRead(19, "PhysicalLocation"),
    AsRead(20, "FRUGroupIndex"),
    AsRead(21, "OperationalGroupIndex"),
    AsRead(22, "SecuritySettings"),
};
inline constexpr ReaderRow kGeneralInformationRows[] = {
    {1, "SystemName", ShowAs::kJoinedLines},
    {2, "SystemLocation", ShowAs::kJoinedLines},
    {3, "SystemPrimaryUserName", ShowAs::kKeptLines},
    {4, "SystemPrimaryUserPhone", ShowAs::kJoinedLines},
    AsRead(5, "SystemBootupTime"),
    AsRead(6, "SystemDateTime"),
};
inline constexpr ReaderRow kKeyboardRows[] = {
    AsRead(1, "Layout"),        AsRead(2, "Description"),   Fixed(3, ShowAs::kNoValue),
    Fixed(4, ShowAs::kNoValue), Fixed(5, ShowAs::kNoValue), Fixed(6, ShowAs::kNoValue),
};
inline constexpr ReaderRow kOperatingSystemRows[] = {
    Fixed(1, ShowAs::kInstanceNumber),
    AsRead(2, "Caption"),
    {3, "Version", ShowAs::kVersionWithPack, "CSDVersion"},
    AsRead(4, "Primary"),
    {5, "BootDevice", ShowAs::kBootDevice},
    Fixed(6, ShowAs::kNoValue),
    Fixed(7, ShowAs::kNoValue),
    AsRead(8, "Caption"),
};
inline constexpr ReaderRow kPhysicalContainerRows[] = {
    Coded(1, "ContainerorChassisType"),
    AsRead(2, "AssetTag"),
    Coded(3, "ChassisLockPresent"),
    Coded(4, "BootupState"),
    Coded(5, "PowerState"),
    Coded(6, "ThermalState"),
    AsRead(7, "FRUGroupIndex"),
    AsRead(8, "OperationalGroupIndex"),
    AsRead(9, "ContainerIndex"),
    AsRead(10, "ContainerName"),
    AsRead(11, "ContainerLocation"),
    Coded(12, "ContainerSecurityStatus"),
};
inline constexpr ReaderRow kProcessorRows[] = {
    AsRead(1, "ProcessorIndex"),
    Coded(2, "ProcessorType"),
    Coded(3, "ProcessorFamily"),
    AsRead(4, "ProcessorVersionInformation"),
    AsRead(5, "MaximumSpeed"),
    AsRead(6, "CurrentSpeed"),
    Coded(7, "ProcessorUpgrade"),
    AsRead(8, "FRUGroupIndex"),
    AsRead(9, "OperationalGroupIndex"),
    AsRead(10, "Level1CacheIndex"),
    AsRead(11, "Level2CacheIndex"),
    AsRead(12, "Level3CacheIndex"),
    Coded(13, "Status"),
};
inline constexpr ReaderRow kSystemBiosRows[] = {
    Fixed(1, ShowAs::kInstanceNumber),  AsRead(2, "BIOSManufacturer"),
    AsRead(3, "BIOSVersion"),           AsRead(4, "BIOSROMSize"),
    AsRead(5, "BIOSStartingAddressHi"), AsRead(6, "BIOSStartingAddressLow"),
    AsRead(7, "BIOSEndingAddressHi"),   AsRead(8, "BIOSEndingAddressLow"),
    AsRead(9, "BIOSLoaderVersion"),     AsRead(10, "BIOSReleaseDate"),
    Coded(11, "PrimaryBIOS"),
};
inline constexpr ReaderRow kSystemCacheRows[] = {
    AsRead(1, "SystemCacheIndex"),
    AsRead(2, "SystemCacheLevel"),
    AsRead(3, "SystemCacheSpeed"),
    AsRead(4, "SystemCacheSize"),
    AsRead(5, "SystemCacheWritePolicy"),
    AsRead(6, "SystemCacheErrorCorrection"),
    AsRead(7, "FRUGroupIndex"),
    AsRead(8, "OperationalGroupIndex"),
    AsRead(9, "SystemCacheType"),
    AsRead(10, "LineSize"),
    AsRead(11, "Volatility"),
    AsRead(12, "ReplacementPolicy"),
    AsRead(13, "ReadPolicy"),
    AsRead(14, "FlushTimer"),
    AsRead(15, "Associativity"),
};
inline constexpr ReaderRow kSystemSlotsRows[] = {
    AsRead(1, "SlotIndex"),
    AsRead(2, "SlotType"),
    AsRead(3, "SlotWidth"),
    AsRead(4, "CurrentUsage"),
    AsRead(5, "SlotDescription"),
    AsRead(6, "SlotCategory"),
    AsRead(7, "VirtualSlot"),
    AsRead(8, "ResourceUserID"),
    AsRead(9, "VccMixedVoltageSupport"),
    AsRead(10, "VppMixedVoltageSupport"),
    AsRead(11, "SlotThermalRating"),
};
inline constexpr ReaderRow kVideoBiosRows[] = {
    Fixed(1, ShowAs::kFixedOne), Fixed(2, ShowAs::kNoValue), Fixed(3, ShowAs::kNoValue),
    Fixed(4, ShowAs::kNoValue),  Fixed(5, ShowAs::kNoValue),
};
inline constexpr ReaderRow kVideoRows[] = {
    Fixed(1, ShowAs::kInstanceNumber),
    Fixed(2, ShowAs::kNoValue),
    Fixed(3, ShowAs::kNoValue),
    AsRead(4, "MinRefreshRate"),
    AsRead(5, "MaxRefreshRate"),
    AsRead(6, "VideoMemoryType"),
    AsRead(7, "AdapterRAM"),
    {8, "CurrentScanMode", ShowAs::kScanModeName},
    Fixed(9, ShowAs::kNoValue),
    AsRead(10, "CurrentVerticalResolution"),
    AsRead(11, "CurrentHorizontalResolution"),
    AsRead(12, "CurrentBitsPerPixel"),
    AsRead(13, "CurrentNumberOfRows"),
    AsRead(14, "CurrentNumberOfColumns"),
    AsRead(15, "CurrentRefreshRate"),
    Fixed(16, ShowAs::kNoValue),
    Fixed(17, ShowAs::kNoValue),
};
inline constexpr ReaderRow kMemoryDeviceRows[] = {
    AsRead(1, "MemoryDeviceTableIndex"),
    AsRead(2, "MemoryArrayIndex"),
    AsRead(3, "DeviceLocator"),
    AsRead(4, "BankLocator"),
    AsRead(5, "Size"),
    Coded(6, "FormFactor"),
    AsRead(7, "TotalWidth"),
    AsRead(8, "DataWidth"),
    Coded(9, "MemoryType"),
    Coded(10, "TypeDetail"),
    AsRead(11, "DeviceSet"),
    AsRead(12, "DeviceErrorTYpe"),
    AsRead(13, "ErrorGranularity"),
    AsRead(14, "LastErrorUpdate"),
    AsRead(15, "ErrorOperation"),
    AsRead(16, "ErrorDataSize"),
    AsRead(17, "ErrorData"),
    AsRead(18, "VendorSyndrome"),
    AsRead(19, "DeviceErrorAddress"),
    AsRead(20, "ArrayErrorAddress"),
    AsRead(21, "ErrorResolution"),
    AsRead(22, "FRUGroupIndex"),
    AsRead(23, "OperationalGroupIndex"),
};
inline constexpr ReaderRow kMemoryArrayMappedAddressRows[] = {
    AsRead(1, "MemoryAMATableIndex"),
    AsRead(2, "MemoryArrayIndex"),
    AsRead(3, "MappedRangeStartingAddress"),
    AsRead(4, "MappedRangeEndingAddress"),
    AsRead(5, "PartitionID"),
    AsRead(6, "PartitionWidth"),
    AsRead(7, "OperationalGroupIndex"),
};
inline constexpr ReaderRow kMemoryDeviceMappedAddressRows[] = {
    AsRead(1, "MemoryDMATableIndex"),
    AsRead(2, "MemoryDeviceSetID"),
    AsRead(3, "Partition"),
    AsRead(4, "MappedRangeStartingAddress"),
    AsRead(5, "MappedRangeEndingAddress"),
    AsRead(6, "PartitionRowPosition"),
    AsRead(7, "InterleavePosition"),
    AsRead(8, "DataDepth"),
};
inline constexpr ReaderRow kPhysicalMemoryArrayRows[] = {
    AsRead(1, "MemoryArrayTableIndex"),
    Coded(2, "MemoryArrayLocation"),
    Coded(3, "MemoryArrayUse"),
    {4, "MaximumMemoryCapacity", ShowAs::kCapacity},
    AsRead(5, "NumberofMemoryDevicesockets"),
    AsRead(6, "NumberofMemoryDevicesocketsused"),
    Coded(7, "MemoryErrorCorrection"),
    AsRead(8, "ArrayErrorType"),
    AsRead(9, "LastErrorUpdate"),
    AsRead(10, "ErrorOperation"),
    AsRead(11, "ErrorDataSize"),
    AsRead(12, "ErrorData"),
    AsRead(13, "VendorSyndrome"),
    AsRead(14, "ErrorAddressLow"),
    AsRead(15, "ErrorAddressHi"),
    AsRead(16, "ErrorResolution"),
    AsRead(17, "FRUGroupIndex"),
    AsRead(18, "OperationalGroupIndex"),
};
inline constexpr ReaderRow kNetworkAdapter802PortRows[] = {
    Fixed(1, ShowAs::kEmptyText),  Fixed(2, ShowAs::kEmptyText),  Fixed(3, ShowAs::kEmptyText),
    Fixed(4, ShowAs::kEmptyText),  Fixed(5, ShowAs::kEmptyText),  Fixed(6, ShowAs::kEmptyText),
    Fixed(7, ShowAs::kEmptyText),  Fixed(8, ShowAs::kEmptyText),  Fixed(9, ShowAs::kEmptyText),
    Fixed(10, ShowAs::kEmptyText), Fixed(11, ShowAs::kEmptyText), Fixed(12, ShowAs::kEmptyText),
    Fixed(13, ShowAs::kEmptyText),
};
inline constexpr ReaderRow kNetworkAdapterDriverRows[] = {
    Fixed(1, ShowAs::kEmptyText), Fixed(2, ShowAs::kEmptyText), Fixed(3, ShowAs::kEmptyText),
    Fixed(4, ShowAs::kEmptyText), Fixed(5, ShowAs::kEmptyText), Fixed(6, ShowAs::kEmptyText),
    Fixed(7, ShowAs::kEmptyText), Fixed(8, ShowAs::kEmptyText),
};
inline constexpr ReaderRow kPointingDeviceRows[] = {
    AsRead(1, "PointingDeviceType"),          AsRead(2, "PointingDeviceInterface"),
    AsRead(3, "PointingDeviceIRQ"),           AsRead(4, "PointingDeviceButtons"),
    AsRead(5, "PointingDevicePortName"),      AsRead(6, "PointingDeviceDriverName"),
    AsRead(7, "PointingDeviceDriverVersion"), AsRead(8, "FRUGroupIndex"),
    AsRead(9, "OperationalGroupIndex"),       AsRead(10, "SecuritySettings"),
};
// The label says "Manufacture", the property is PortableBatteryManufacturer.
inline constexpr ReaderRow kPortableBatteryRows[] = {
    AsRead(1, "PortableBatteryIndex"),
    AsRead(2, "PortableBatteryLocation"),
    AsRead(3, "PortableBatteryManufacturer"),
    AsRead(4, "PortableBatteryManufactureDate"),
    AsRead(5, "PortableBatterySerialNumber"),
    AsRead(6, "PortableBatteryDeviceName"),
    AsRead(7, "PortableBatteryDeviceChemistry"),
    AsRead(8, "PortableBatteryDesignCapacity"),
    AsRead(9, "PortableBatteryDesignVoltage"),
    AsRead(10, "SmartBatteryVersion"),
    AsRead(11, "FullChargeCapacity"),
    AsRead(12, "RemainingCapacity"),
    AsRead(13, "MaximumError"),
    AsRead(14, "PortableBatteryChargingStatus"),
    AsRead(15, "RemainingBatteryTime"),
    AsRead(16, "RemainingTimetoFullBattery"),
    AsRead(17, "PowerUnitIndex"),
};
inline constexpr ReaderRow kDynamicStatesRows[] = {
    AsRead(1, "ACLineStatus"),
    AsRead(2, "DockingStatus"),
};
inline constexpr ReaderRow kSystemMemorySettingsRows[] = {
    AsRead(1, "TotalPhysicalMemory"),    AsRead(2, "FreePhysicalMemory"),
    AsRead(3, "TotalSizeofPagingFiles"), AsRead(4, "TotalFreespaceinPagingFiles"),
    AsRead(5, "TotalVirtualMemory"),     AsRead(6, "FreeVirtualMemory"),
};
inline constexpr ReaderRow kMotherboardRows[] = {
    Fixed(1, ShowAs::kSlotCount),
    Fixed(2, ShowAs::kNoValue),
    Fixed(3, ShowAs::kNoValue),
};
// The properties end in "Hi" where the labels say "High".
inline constexpr ReaderRow kParallelPortsRows[] = {
    AsRead(1, "ParallelPortIndex"),
    AsRead(2, "ParallelBaseIOAddressLow"),
    AsRead(3, "ParallelBaseIOAddressHi"),
    AsRead(4, "IRQUsed"),
    AsRead(5, "LogicalName"),
    AsRead(6, "ConnectorType"),
    AsRead(7, "ConnectorPinout"),
    AsRead(8, "DMASupport"),
    AsRead(9, "ParallelPortCapabilities"),
    AsRead(10, "OperationalGroupIndex"),
    AsRead(11, "ParallelPortSecuritySettings"),
};
inline constexpr ReaderRow kSerialPortsRows[] = {
    AsRead(1, "SerialPortIndex"),       AsRead(2, "SerialBaseIOAddressLow"),
    AsRead(3, "SerialBaseIOAddressHi"), AsRead(4, "IRQUsed"),
    AsRead(5, "LogicalName"),           AsRead(6, "ConnectorType"),
    AsRead(7, "MaximumSpeed"),          AsRead(8, "SerialPortCapabilities"),
    AsRead(9, "OperationalGroupIndex"), AsRead(10, "SerialPortSecuritySettings"),
};

}  // namespace detail

// The 25 readers in catalogue order. Slots are N + 1 for N attributes except where a reader has
// always given another size (17, 18, 20, 21, 22, 23).
inline constexpr std::array<GroupReader, kGroupCount> kGroupReaders = {{
    {1, "GetComponentIdValues", true, 8, FailureMessage::kCommon, NoInstanceFill::kNone,
     kComponentIdRows},
    {2, "GetDisksValues", true, 23, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kDisksRows},
    {3, "GetGeneralInformationValues", true, 7, FailureMessage::kOwnEnglish, NoInstanceFill::kNone,
     detail::kGeneralInformationRows},
    {4, "GetKeyboardValues", true, 7, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kKeyboardRows},
    {5, "GetOperatingSystemValues", true, 9, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kOperatingSystemRows},
    {6, "GetPhysicalContainerValues", true, 13, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kPhysicalContainerRows},
    {7, "GetProcessorValues", true, 14, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kProcessorRows},
    {8, "GetSystemBiosValues", true, 12, FailureMessage::kSilent, NoInstanceFill::kNone,
     detail::kSystemBiosRows},
    {9, "GetSystemCacheValues", true, 16, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kSystemCacheRows},
    {10, "GetSystemSlotsValues", true, 12, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kSystemSlotsRows},
    {11, "GetVideoBiosValues", false, 6, FailureMessage::kSilent, NoInstanceFill::kNone,
     detail::kVideoBiosRows},
    {12, "GetVideoValues", true, 18, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kVideoRows},
    {13, "GetMemoryDeviceValues", true, 24, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kMemoryDeviceRows},
    {14, "GetMemoryArrayMappedAddressValues", true, 8, FailureMessage::kCommon,
     NoInstanceFill::kNone, detail::kMemoryArrayMappedAddressRows},
    {15, "GetMemoryDeviceMappedAddressValues", true, 9, FailureMessage::kCommon,
     NoInstanceFill::kNone, detail::kMemoryDeviceMappedAddressRows},
    {16, "GetPhysicalMemoryArrayValues", true, 19, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kPhysicalMemoryArrayRows},
    {17, "GetNetworkAdapter802PortValues", true, 14, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kNetworkAdapter802PortRows},
    {18, "GetNetworkAdapterDriverValues", false, 10, FailureMessage::kSilent, NoInstanceFill::kNone,
     detail::kNetworkAdapterDriverRows},
    {19, "GetPointingDeviceValues", true, 11, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kPointingDeviceRows},
    {20, "GetPortableBatteryValues", true, 17, FailureMessage::kCommon, NoInstanceFill::kEmptyText,
     detail::kPortableBatteryRows},
    {21, "GetDynamicStatesValues", true, 11, FailureMessage::kCommon, NoInstanceFill::kNoValueText,
     detail::kDynamicStatesRows},
    {22, "GetSystemMemorySettingsValues", true, 6, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kSystemMemorySettingsRows},
    // Reads nothing of its own; its one failure is the System Slots count's (common message).
    {23, "GetMotherboardValues", false, 4, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kMotherboardRows},
    {24, "GetParallelPortsValues", true, 12, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kParallelPortsRows},
    {25, "GetSerialPortsValues", true, 11, FailureMessage::kCommon, NoInstanceFill::kNone,
     detail::kSerialPortsRows},
}};

// Group n's reader, 1 to 25.
constexpr const GroupReader& ReaderOf(int group) {
    return kGroupReaders.at(static_cast<std::size_t>(group - 1));
}

// The decoder a group's decoded rows use, or null for a group without coded attributes.
constexpr const ValueDecoder* DecoderOf(int group) {
    for (const ValueDecoder* decoder : kValueDecoders)
        if (decoder->group == group) return decoder;
    return nullptr;
}

}  // namespace kal::basics
