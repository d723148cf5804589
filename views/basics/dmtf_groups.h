// The catalogue of the 25 DMTF groups, in the fixed order of the tree and of the export, with
// each group's classes and attribute labels. The exporter reads the same catalogue; what it does
// differently (classes it counts, label counts) it keeps on its side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "views/common/wmi_moniker.h"

namespace kal::basics {

// Sizes kDmtfGroups and, with one extra slot, StdCtlModule's per-group count table, whose entry 0
// stays unused because groups are numbered from 1.
inline constexpr std::size_t kGroupCount = 25;
// What a group that is not counted answers, and what a count that fails before it starts gives.
inline constexpr std::int16_t kFixedCount = 1;

// One catalogue entry; all its fields are views of constant data, so the whole table is built at
// compile time.
struct DmtfGroup {
    // Must equal the entry's position plus one, because Group(n) picks an entry by position and
    // never reads this field.
    int number;                     // 1 to 25: the place in the catalogue and in "R1Key" & n
    std::string_view name;          // "ComponentID"
    std::string_view version;       // "001"
    // DMTF, name and version joined with "|"; the tree shows this as the group node's text.
    std::string_view displayName;   // "DMTF|ComponentID|001"
    // Empty for groups 11, 17, 18 and 23. Group 22 counts Win32_OperatingSystem while reading a
    // different class.
    std::string_view countedClass;  // empty: the group is not counted and answers kFixedCount
    // Empty only for groups 11, 18 and 23; group 17 is read even though it is not counted.
    std::string_view readClass;     // empty: the group's reader runs no query
    // Example: group 8 starts at 481, so its third label, BIOS Version, is resource 483.
    std::int32_t firstLabelNumber;  // attribute k's label is resource firstLabelNumber + k - 1
    // Without the resource texts, the list shows one row per label, seven for group 1.
    std::span<const std::string_view> labels;  // built-in English labels, in attribute order

    // Looks only at countedClass, so readClass has no effect here; group 17 is uncounted yet read.
    bool Counted() const { return !countedClass.empty(); }
    std::size_t AttributeCount() const { return labels.size(); }
    // Attribute numbers start at 1: attribute 1 gives firstLabelNumber itself, for example 301 for
    // group 1's Manufacturer, which is the text the tests replace through resource 301.
    std::int32_t LabelNumber(std::size_t attribute) const {
        return firstLabelNumber + static_cast<std::int32_t>(attribute) - 1;
    }
};

namespace detail {
// Group 1, resources 301 to 307; the label Manufacturer shows the property Manufacture.
inline constexpr std::string_view kComponentIdLabels[] = {
    "Manufacturer", "Product", "Version", "SerialNumber", "Installation", "Verify", "UUID",
};
// Group 2, 22 labels, resources 321 to 342; its tree node reads DMTF|Disks|002 and keeps that text
// when a label edit is attempted.
inline constexpr std::string_view kDisksLabels[] = {
    "Storage Type",
    "Disk Index",
    "Storage Interface Type",
    "Interface Description",
    "Media Loaded",
    "Removable Drive",
    "Removable Media",
    "Device ID",
    "Logical Unit Number",
    "Number of Physical Cylinders",
    "Number of Physical Sectors per Track",
    "Number of Physical Heads",
    "Physical Cylinder for Write Precompensation",
    "Physical Cylinder for Landing Zone",
    "Sector Size",
    "Total Physical Size",
    "Number of Current Bad Blocks or Sectors",
    "Partitions",
    "Physical Location",
    "FRU Group Index",
    "Operational Group Index",
    "Security Settings",
};
// Group 3, resources 361 to 366.
inline constexpr std::string_view kGeneralInformationLabels[] = {
    "System Name",
    "System Location",
    "System Primary User Name",
    "System Primary User Phone",
    "System Bootup Time",
    "System Date Time",
};
// Group 4, resources 381 to 386, read from Win32_Keyboard; the tests show Layout under the first
// label and Description under Keyboard Type.
inline constexpr std::string_view kKeyboardLabels[] = {
    "Keyboard Layout", "Keyboard Type",           "Keyboard Connector Type",
    "FRU Group Index", "Operational Group Index", "Security Settings",
};
// Group 5, resources 401 to 408; group 22 counts the same class, Win32_OperatingSystem.
inline constexpr std::string_view kOperatingSystemLabels[] = {
    "Operating System Index",
    "Operating System Name",
    "Operating System Version",
    "Primary Operating System",
    "Operating System Boot Device Storage Type",
    "Operating System Boot Device Index",
    "Operating System Boot Partition Index",
    "Operating System Description",
};
// Group 6, 12 labels, resources 421 to 432.
inline constexpr std::string_view kPhysicalContainerLabels[] = {
    "Container or Chassis Type",
    "Asset Tag",
    "Chassis Lock Present",
    "Bootup State",
    "Power State",
    "Thermal State",
    "FRU Group Index",
    "Operational Group Index",
    "Container Index",
    "Container Name",
    "Container Location",
    "Container Security Status",
};
// Group 7, 13 labels, resources 451 to 463.
inline constexpr std::string_view kProcessorLabels[] = {
    "Processor Index",
    "Processor Type",
    "Processor Family",
    "Processor Version Information",
    "Maximum Speed",
    "Current Speed",
    "Processor Upgrade",
    "FRU Group Index",
    "Operational Group Index",
    "Level1 Cache Index",
    "Level2 Cache Index",
    "Level3 Cache Index",
    "Status",
};
// Group 8, 11 labels, resources 481 to 491; BIOS Version is the third label and shows the
// BIOSVersion property.
inline constexpr std::string_view kSystemBiosLabels[] = {
    "BIOS Index",
    "BIOS Manufacturer",
    "BIOS Version",
    "BIOS ROM Size",
    "BIOS Starting AddressHi",
    "BIOS Starting AddressLow",
    "BIOS Ending AddressHi",
    "BIOS Ending AddressLow",
    "BIOS Loader Version",
    "BIOS Release Date",
    "Primary BIOS",
};
// Group 9, 15 labels, resources 511 to 525.
inline constexpr std::string_view kSystemCacheLabels[] = {
    "System Cache Index",
    "System Cache Level",
    "System Cache Speed",
    "System Cache Size",
    "System Cache Write Policy",
    "System Cache Error Correction",
    "FRU Group Index",
    "Operational Group Index",
    "System Cache Type",
    "Line Size",
    "Volatility",
    "Replacement Policy",
    "Read Policy",
    "Flush Timer",
    "Associativity",
};
// Group 10, 11 labels, resources 541 to 551.
inline constexpr std::string_view kSystemSlotsLabels[] = {
    "Slot Index",
    "Slot Type",
    "Slot Width",
    "Current Usage",
    "Slot Description",
    "Slot Category",
    "Virtual Slot",
    "Resource User ID",
    "Vcc Mixed Voltage Support",
    "Vpp Mixed Voltage Support",
    "Slot Thermal Rating",
};
// Group 11, resources 671 to 675; this group has neither a counted class nor a read class.
inline constexpr std::string_view kVideoBiosLabels[] = {
    "Video BIOS Index",        "Video BIOS Manufacturer",    "Video BIOS Version",
    "Video BIOS Release Date", "Video BIOS Shadowing State",
};
// Group 12, 17 labels, resources 691 to 707, read from Win32_VideoController.
inline constexpr std::string_view kVideoLabels[] = {
    "Video Index",
    "Video Type",
    "Current Video Mode",
    "Minimum Refresh Rate",
    "Maximum Refresh Rate",
    "Video Memory type",
    "Video RAM Memory Size",
    "Scan Mode",
    "Video Physical Location",
    "Current Vertical Resolution",
    "Current Horizontal Resolution",
    "Current Number of Bits per Pixel",
    "Current Number of Rows",
    "Current Number of Colums",
    "Current Refresh Rate",
    "FRU Group Index",
    "Operational Group Index",
};
// Group 13, 23 labels, resources 721 to 743.
inline constexpr std::string_view kMemoryDeviceLabels[] = {
    "Memory Device Table Index",
    "Memory Array Index",
    "Device Locator",
    "Bank Locator",
    "Size",
    "Form Factor",
    "Total Width",
    "Data Width",
    "Memory Type",
    "Type Detail",
    "Device Set",
    "Device Error Type",
    "Error Granularity",
    "Last Error Update",
    "Error Operation",
    "Error Data Size",
    "Error Data",
    "Vendor Syndrome",
    "Device Error Address",
    "Array Error Address",
    "Error Resolution",
    "FRU Group Index",
    "Operaional Group Index",
};
// Group 14, resources 761 to 767.
inline constexpr std::string_view kMemoryArrayMappedAddressLabels[] = {
    "Memory Array Mapped Addresses Table Index",
    "Memory Array Index",
    "Mapped Range Starting Address",
    "Mapped Range Ending Address",
    "Partition ID",
    "Partition Width",
    "Operational Group Index",
};
// Group 15, resources 781 to 788.
inline constexpr std::string_view kMemoryDeviceMappedAddressLabels[] = {
    "Memory Device Mapped Addresses Table Index",
    "Memory Device Set ID",
    "Partition",
    "Mapped Range Starting Address",
    "Mapped Range Ending Address",
    "Partition Row Position",
    "Interleave Position",
    "Data Depth",
};
// Group 16, 18 labels, resources 801 to 818.
inline constexpr std::string_view kPhysicalMemoryArrayLabels[] = {
    "Memory Array Table Index",
    "Memory Array Location",
    "Memory Array Use",
    "Maximum Memory Capacity",
    "Number of Memory Device sockets",
    "Number of Memory Device sockets used",
    "Memory Error Correction",
    "Array Error Type",
    "Last Error Update",
    "Error Operation",
    "Error Data Size",
    "Error Data",
    "Vendor Syndrome",
    "Error Address Low",
    "Error Address Hi",
    "Error Resolution",
    "FRU Group Index",
    "Operational Group Index",
};
// Group 17, 13 labels, resources 831 to 843; it is read from Win32_NetworkAdapter but never
// counted.
inline constexpr std::string_view kNetworkAdapter802PortLabels[] = {
    "Port Index",
    "Permanent Network Address",
    "Current Network Address",
    "Connector Type",
    "Data Rate",
    "Total Packets Transmitted",
    "Total Bytes Transmitted",
    "Total Packets Received",
    "Total Bytes Received",
    "Total Transmit Errors",
    "Total Receive Errors",
    "Total Host Errors",
    "Total Wire Errors",
};
// Group 18, resources 861 to 868; no class is counted or read for it.
inline constexpr std::string_view kNetworkAdapterDriverLabels[] = {
    "Driver Index",
    "Driver Software Name",
    "Driver Software Version",
    "Driver Software Description",
    "Driver Size",
    "Driver Interface Type",
    "Driver Interface Version",
    "Driver Interface Description",
};
// Group 19, resources 881 to 890.
inline constexpr std::string_view kPointingDeviceLabels[] = {
    "Pointing Device Type",
    "Pointing Device Interface",
    "Pointing Device IRQ",
    "Pointing Device Buttons",
    "Pointing Device Port Name",
    "Pointing Device Driver Name",
    "Pointing Device Driver Version",
    "FRU Group Index",
    "Operational Group Index",
    "Security Settings",
};
// Group 20, 17 labels, resources 911 to 927.
inline constexpr std::string_view kPortableBatteryLabels[] = {
    "Portable Battery Index",
    "Portable Battery Location",
    "Portable Battery Manufacture",
    "Portable Battery Manufacture Date",
    "Portable Battery Serial Number",
    "Portable Battery Device Name",
    "Portable Battery Device Chemistry",
    "Portable Battery Design Capacity",
    "Portable Battery Design Voltage",
    "Smart Battery Version",
    "Full Charge Capacity",
    "Remaining Capacity",
    "Maximum Error",
    "Portable Battery Charging Status",
    "Remaining Battery Time",
    "Remaining Time to Full Battery",
    "Power Unit Index",
};
// Group 21, two labels, resources 941 and 942.
inline constexpr std::string_view kDynamicStatesLabels[] = {
    "AC Line Status",
    "Docking Status",
};
// Group 22, resources 961 to 966; counted through Win32_OperatingSystem and read through
// DMTF_SystemMemorySettings.
inline constexpr std::string_view kSystemMemorySettingsLabels[] = {
    "Total Physical Memory",      "Free Physical Memory",
    "Total Size of Paging Files", "Total Free space in Paging Files",
    "Total Virtual Memory",       "Free Virtual Memory",
};
// Group 23, resources 981 to 983; it is neither counted nor read.
inline constexpr std::string_view kMotherboardLabels[] = {
    "Number of Expansion Slots",
    "FRU Group Index",
    "Operational Group Index",
};
// Group 24, resources 1001 to 1011.
inline constexpr std::string_view kParallelPortsLabels[] = {
    "Parallel Port Index",
    "Parallel Base I/O Address Low",
    "Parallel Base I/O Address High",
    "IRQ Used",
    "Logical Name",
    "Connector Type",
    "Connector Pinout",
    "DMA Support",
    "Parallel Port Capabilities",
    "Operational Group Index",
    "Parallel Port Security Settings",
};
// Group 25, the last in the catalogue, resources 1031 to 1040. Each group's range ends below the
// next group's first number, so no two groups share a resource number.
inline constexpr std::string_view kSerialPortsLabels[] = {
    "Serial Port Index",
    "Serial Base I/O Address Low",
    "Serial Base I/O Address High",
    "IRQ Used",
    "Logical Name",
    "Connector Type",
    "Maximum Speed",
    "Serial Port Capabilities",
    "Operational Group Index",
    "Serial Port Security Settings",
};
}  // namespace detail

// Texts are exact, slips included ("Operaional", "Colums", "Manufacturer" for the property
// Manufacture): they are the labels the console has always shown.
inline constexpr std::array<DmtfGroup, kGroupCount> kDmtfGroups = {{
    {1, "ComponentID", "001", "DMTF|ComponentID|001", "DMTF_ComponentID", "DMTF_ComponentID", 301,
     detail::kComponentIdLabels},
    {2, "Disks", "002", "DMTF|Disks|002", "DMTF_DISKS", "DMTF_DISKS", 321, detail::kDisksLabels},
    {3, "General Information", "001", "DMTF|General Information|001", "DMTF_GeneralInformation",
     "DMTF_GeneralInformation", 361, detail::kGeneralInformationLabels},
    {4, "Keyboard", "003", "DMTF|Keyboard|003", "Win32_Keyboard", "Win32_Keyboard", 381,
     detail::kKeyboardLabels},
    {5, "Operating System", "001", "DMTF|Operating System|001", "Win32_OperatingSystem",
     "Win32_OperatingSystem", 401, detail::kOperatingSystemLabels},
    {6, "Physical Container Global Table", "001", "DMTF|Physical Container Global Table|001",
     "DMTF_PhysicalContainerGlobalTable", "DMTF_PhysicalContainerGlobalTable", 421,
     detail::kPhysicalContainerLabels},
    {7, "Processor", "003", "DMTF|Processor|003", "DMTF_Processor", "DMTF_Processor", 451,
     detail::kProcessorLabels},
    {8, "System BIOS", "001", "DMTF|System BIOS|001", "DMTF_SystemBIOS", "DMTF_SystemBIOS", 481,
     detail::kSystemBiosLabels},
    {9, "System Cache", "002", "DMTF|System Cache|002", "DMTF_SystemCache", "DMTF_SystemCache", 511,
     detail::kSystemCacheLabels},
    {10, "System Slots", "003", "DMTF|System Slots|003", "DMTF_SystemSlot", "DMTF_SystemSlot", 541,
     detail::kSystemSlotsLabels},
    {11, "Video BIOS", "001", "DMTF|Video BIOS|001", {}, {}, 671, detail::kVideoBiosLabels},
    {12, "Video", "002", "DMTF|Video|002", "Win32_VideoController", "Win32_VideoController", 691,
     detail::kVideoLabels},
    {13, "Memory Device", "001", "DMTF|Memory Device|001", "DMTF_MemoryDevice", "DMTF_MemoryDevice",
     721, detail::kMemoryDeviceLabels},
    {14, "Memory Array Mapped Address", "001", "DMTF|Memory Array Mapped Address|001",
     "DMTF_MemoryArrayMappedAddress", "DMTF_MemoryArrayMappedAddress", 761,
     detail::kMemoryArrayMappedAddressLabels},
    {15, "Memory Device Mapped Address", "001", "DMTF|Memory Device Mapped Address|001",
     "DMTF_MemoryDeviceMappedAddress", "DMTF_MemoryDeviceMappedAddress", 781,
     detail::kMemoryDeviceMappedAddressLabels},
    {16, "Physical Memory Array", "001", "DMTF|Physical Memory Array|001",
     "DMTF_PhysicalMemoryArray", "DMTF_PhysicalMemoryArray", 801,
     detail::kPhysicalMemoryArrayLabels},
    {17,
     "Network Adapter 802 Port",
     "001",
     "DMTF|Network Adapter 802 Port|001",
     {},
     "Win32_NetworkAdapter",
     831,
     detail::kNetworkAdapter802PortLabels},
    {18,
     "Network Adapter Driver",
     "001",
     "DMTF|Network Adapter Driver|001",
     {},
     {},
     861,
     detail::kNetworkAdapterDriverLabels},
    {19, "Pointing Device", "001", "DMTF|Pointing Device|001", "DMTF_PointingDevice",
     "DMTF_PointingDevice", 881, detail::kPointingDeviceLabels},
    {20, "Portable Battery", "001", "DMTF|Portable Battery|001", "DMTF_PortableBattery",
     "DMTF_PortableBattery", 911, detail::kPortableBatteryLabels},
    {21, "Dynamic States", "001", "DMTF|Dynamic States|001", "DMTF_DynamicStates",
     "DMTF_DynamicStates", 941, detail::kDynamicStatesLabels},
    {22, "System Memory Settings", "001", "DMTF|System Memory Settings|001",
     "Win32_OperatingSystem", "DMTF_SystemMemorySettings", 961,
     detail::kSystemMemorySettingsLabels},
    {23, "Motherboard", "001", "DMTF|Motherboard|001", {}, {}, 981, detail::kMotherboardLabels},
    {24, "Parallel Ports", "003", "DMTF|Parallel Ports|003", "DMTF_ParallelPorts",
     "DMTF_ParallelPorts", 1001, detail::kParallelPortsLabels},
    {25, "Serial Ports", "003", "DMTF|Serial Ports|003", "DMTF_SerialPorts", "DMTF_SerialPorts",
     1031, detail::kSerialPortsLabels},
}};

// Group n, 1 to 25.
constexpr const DmtfGroup& Group(int number) {
    // std::array::at checks the index, so Group(0) or Group(26) throws std::out_of_range, and in a
    // constant expression such a call fails to compile; Group(1) is ComponentID.
    return kDmtfGroups.at(number - 1);
}

using views::InstanceMoniker;
using views::SelectAll;
using views::WmiMoniker;

// Replaces `names` by the 25 display names, group n at index n - 1.
void LoadGroupNames(std::vector<std::string>& names);

}  // namespace kal::basics
