// The catalogue of the eleven part kinds, in the fixed order of the parts view and of the export:
// each kind's selector, its labels (resource id and built-in English text) and where the value
// under each label comes from. The parts view's collectors and label tables read it; the
// exporter's Parts section reads the same table and keeps its own label differences.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kal::parts {

inline constexpr std::size_t kPartKindCount = 11;

// Catalogue order; the value is the kind's place in kPartKinds.
enum class PartKindId : std::uint8_t {
    kCpu,
    kMemory,
    kDisplay,
    kHdd,
    kCdDvd,
    kModem,
    kNetworkAdapter,
    kBluetooth,
    kBatteryPack,
    kDockingStation,
    kMonitor,
};

// How the value under a label is made from its source.
enum class PartValue : std::uint8_t {
    kItemNumber,      // the item's place in the walk, 1, 2, ...; no property
    kAsRead,          // the property as WMI gives it
    kText,            // the property in its text form; a value without one leaves the cell empty
    kMegabytes,       // a byte count in whole megabytes, halves to even
    kFirstIpAddress,  // the first IPAddress of the adapter's configuration, fetched by its Index
};

struct PartLabel {
    std::int32_t id;               // resource id in KALPieces' texts
    std::string_view english;      // built-in label when the component cannot be created
    std::string_view sourceClass;  // the WMI class read; empty for the item number
    std::string_view property;     // empty for the item number
    PartValue value;
    // A Null or unreadable property leaves the cell empty instead of showing NoValueText.
    bool emptyForNull = false;
};

struct PartKind {
    PartKindId id;
    std::string_view selector;  // the text a page passes and the part name the grid shows
    std::span<const PartLabel> labels;

    std::size_t LabelCount() const { return labels.size(); }
    std::size_t Place() const { return static_cast<std::size_t>(id); }
};

namespace detail {
inline constexpr PartLabel kCpuLabels[] = {
    {212, "Index", {}, {}, PartValue::kItemNumber},
    {301, "Manufacturer", "CIM_Processor", "Manufacturer", PartValue::kAsRead},
    {302, "Name", "CIM_Processor", "Name", PartValue::kAsRead},
    {305, "Version", "CIM_Processor", "Version", PartValue::kText},
    {303, "MAX Clock Speed", "CIM_Processor", "MaxClockSpeed", PartValue::kAsRead},
    {304, "Socket Designation", "CIM_Processor", "SocketDesignation", PartValue::kAsRead},
};
inline constexpr PartLabel kMemoryLabels[] = {
    {212, "Index", {}, {}, PartValue::kItemNumber},
    {351, "SLOTs", "DMTF_MemoryDevice", "Index", PartValue::kAsRead},
    {352, "Capacity", "DMTF_MemoryDevice", "Size", PartValue::kText},
};
inline constexpr PartLabel kDisplayLabels[] = {
    {212, "Index", {}, {}, PartValue::kItemNumber},
    {401, "Horizontal Resolution", "Kalvorn_LCDPanel", "HorizontalResolution", PartValue::kAsRead},
    {402, "Vertical Resolution", "Kalvorn_LCDPanel", "VerticalResolution", PartValue::kAsRead},
    {403, "Chip Type", "Win32_VideoConfiguration", "AdapterChipType", PartValue::kAsRead},
    {404, "RAM Size", "Win32_VideoConfiguration", "AdapterRAM", PartValue::kMegabytes},
};
inline constexpr PartLabel kHddLabels[] = {
    {451, "Index", {}, {}, PartValue::kItemNumber},
    {452, "Model", "Win32_DiskDrive", "Model", PartValue::kAsRead},
    {453, "Size", "Win32_DiskDrive", "Size", PartValue::kAsRead},
    {454, "Serial No", "Kalvorn_DiskDrive", "SerialNO", PartValue::kAsRead},
    {455, "Firmware Revision", "Kalvorn_DiskDrive", "FirmwareRevision", PartValue::kText},
};
inline constexpr PartLabel kCdDvdLabels[] = {
    {212, "Index", {}, {}, PartValue::kItemNumber},
    {501, "Model", "Kalvorn_CDROMDrive", "DeviceID", PartValue::kAsRead},
    {502, "Serial No", "Kalvorn_CDROMDrive", "SerialNO", PartValue::kAsRead},
    {503, "Firmware Revision", "Kalvorn_CDROMDrive", "FirmwareRevision", PartValue::kText},
};
inline constexpr PartLabel kModemLabels[] = {
    {212, "Index", {}, {}, PartValue::kItemNumber},
    {601, "Attached To", "Win32_POTSModem", "AttachedTo", PartValue::kAsRead},
    {602, "Caption", "Win32_POTSModem", "Caption", PartValue::kAsRead},
    {604, "Description", "Win32_POTSModem", "Description", PartValue::kAsRead},
    {605, "Device ID", "Win32_POTSModem", "DeviceID", PartValue::kAsRead},
    {606, "Device Type", "Win32_POTSModem", "DeviceType", PartValue::kText},
};
inline constexpr PartLabel kNetworkAdapterLabels[] = {
    {212, "Index", {}, {}, PartValue::kItemNumber},
    {851, "Adapter Type", "Win32_NetworkAdapter", "AdapterType", PartValue::kAsRead},
    {852, "Description", "Win32_NetworkAdapter", "Description", PartValue::kAsRead},
    {853, "IP Address", "Win32_NetworkAdapterConfiguration", "IPAddress",
     PartValue::kFirstIpAddress},
    // Only adapters with a MAC address are listed, so it is read without a Null test.
    {854, "MAC Address", "Win32_NetworkAdapter", "MACAddress", PartValue::kAsRead, true},
    {855, "Manufacturer", "Win32_NetworkAdapter", "Manufacturer", PartValue::kAsRead},
    {856, "Name", "Win32_NetworkAdapter", "Name", PartValue::kText},
};
inline constexpr PartLabel kBluetoothLabels[] = {
    {212, "Index", {}, {}, PartValue::kItemNumber},
    {651, "Description", "Kalvorn_Bluetooth", "Description", PartValue::kAsRead},
    {652, "MAC Address", "Kalvorn_Bluetooth", "MACAddress", PartValue::kAsRead},
    {653, "Manufacturer", "Kalvorn_Bluetooth", "Manufacturer", PartValue::kAsRead},
    {654, "Name", "Kalvorn_Bluetooth", "Name", PartValue::kText, true},
};
inline constexpr PartLabel kBatteryPackLabels[] = {
    {751, "Index", {}, {}, PartValue::kItemNumber},
    {752, "Serial No", "DMTF_PortableBattery", "PortableBatterySerialNumber", PartValue::kAsRead},
    {753, "Capacity", "DMTF_PortableBattery", "PortableBatteryDesignCapacity", PartValue::kText},
};
inline constexpr PartLabel kDockingStationLabels[] = {
    {212, "Index", {}, {}, PartValue::kItemNumber},
    {801, "Docking Reference Number", "Kalvorn_DockingStation", "SerialNO", PartValue::kAsRead},
    {802, "Status", "Kalvorn_DockingStation", "status", PartValue::kText},
};
inline constexpr PartLabel kMonitorLabels[] = {
    {212, "Index", {}, {}, PartValue::kItemNumber},
    {1001, "Manufacturer", "Kalvorn_ExternalMonitor", "Manufacturer", PartValue::kAsRead},
    {1002, "Model", "Kalvorn_ExternalMonitor", "Model", PartValue::kAsRead},
    {1003, "Serial No", "Kalvorn_ExternalMonitor", "SerialNO", PartValue::kText},
};
}  // namespace detail

inline constexpr std::array<PartKind, kPartKindCount> kPartKinds = {{
    {PartKindId::kCpu, "CPU", detail::kCpuLabels},
    {PartKindId::kMemory, "Memory", detail::kMemoryLabels},
    {PartKindId::kDisplay, "Display", detail::kDisplayLabels},
    {PartKindId::kHdd, "HDD", detail::kHddLabels},
    {PartKindId::kCdDvd, "CD,DVD", detail::kCdDvdLabels},
    {PartKindId::kModem, "Modem", detail::kModemLabels},
    {PartKindId::kNetworkAdapter, "Network Adapter", detail::kNetworkAdapterLabels},
    {PartKindId::kBluetooth, "Bluetooth", detail::kBluetoothLabels},
    {PartKindId::kBatteryPack, "Battery Pack", detail::kBatteryPackLabels},
    {PartKindId::kDockingStation, "Docking Station", detail::kDockingStationLabels},
    {PartKindId::kMonitor, "Monitor", detail::kMonitorLabels},
}};

// The twelfth selector: every kind in catalogue order.
inline constexpr std::string_view kAllSelector = "All";

constexpr const PartKind& KindOf(PartKindId id) {
    return kPartKinds[static_cast<std::size_t>(id)];
}

// The kind whose selector equals `text` exactly (whole text, case-sensitive, no trimming);
// null for any other text, "All" included.
const PartKind* FindPartKind(std::string_view text);

// The one WMI class a kind reads, or empty for the kinds that join several sources.
std::string_view SingleSourceClass(const PartKind& kind);

}  // namespace kal::parts
