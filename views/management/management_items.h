// The management information of a machine: the fixed catalogue of fifteen items in four groups
// that the management and summary views, the Customize dialog and the exporter all read, and
// the one rule for the text of the operating-system version.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"
#include "platform/base/types.h"

namespace kal::management {

// The component of every management text.
inline constexpr std::string_view kComponent = "KALSteward";

enum class ManagementGroup { kSystem, kOs, kUser, kOwner };

struct GroupLabel {
    ManagementGroup group;
    win::LONG labelId;
    std::string_view english;
};

inline constexpr std::array<GroupLabel, 4> kManagementGroups{{
    {ManagementGroup::kSystem, 201, "System"},
    {ManagementGroup::kOs, 301, "OS"},
    {ManagementGroup::kUser, 401, "User"},
    {ManagementGroup::kOwner, 501, "Owner"},
}};

inline constexpr const GroupLabel& GroupLabelOf(ManagementGroup group) {
    return kManagementGroups[static_cast<std::size_t>(group)];
}

struct ManagementItem {
    int ordinal;  // 1 to 15: the row order of both grids
    ManagementGroup group;
    win::LONG labelId;  // of KALSteward.clsResources
    std::string_view english;
    std::string_view wmiClass;       // namespace root/cimv2
    std::string_view property;       // item 7 reads CSDVersion too (VersionText)
    std::string_view settingSubkey;  // below CustomizeOption's parent: the show/hide text
    std::string_view settingValue;
    bool fitted;  // the views fit the row to the value's lines
};

inline constexpr std::size_t kItemCount = 15;

// Label ids do not follow the rows within System (Model 213 before Manufacturer 212), and item
// 1 shows `Product`, item 2 the property spelled `Manufacture`.
inline constexpr std::array<ManagementItem, kItemCount> kManagementItems{{
    {1, ManagementGroup::kSystem, 213, "Model", "DMTF_ComponentID", "Product",
     "CustomizeOption\\System", "Model", false},
    {2, ManagementGroup::kSystem, 212, "Manufacturer", "DMTF_ComponentID", "Manufacture",
     "CustomizeOption\\System", "Manufacturer", false},
    {3, ManagementGroup::kSystem, 214, "Serial Number", "DMTF_ComponentID", "SerialNumber",
     "CustomizeOption\\System", "IdentifyingNumber", false},
    {4, ManagementGroup::kSystem, 215, "UUID", "DMTF_ComponentID", "UUID",
     "CustomizeOption\\System", "UUID", false},
    {5, ManagementGroup::kSystem, 216, "BIOS Version", "DMTF_SystemBIOS", "BIOSVersion",
     "CustomizeOption\\System", "BIOSVersion", false},
    {6, ManagementGroup::kOs, 312, "Caption", "Win32_OperatingSystem", "Caption",
     "CustomizeOption\\OS", "Caption", false},
    {7, ManagementGroup::kOs, 313, "Version", "Win32_OperatingSystem", "Version",
     "CustomizeOption\\OS", "Version", false},
    {8, ManagementGroup::kUser, 412, "Owner", "Win32_ComputerSystem", "PrimaryOwnerName",
     "CustomizeOption\\User", "Owner", false},
    {9, ManagementGroup::kUser, 413, "Organization", "Win32_OperatingSystem", "Organization",
     "CustomizeOption\\User", "Organization", false},
    {10, ManagementGroup::kUser, 414, "Computer Name", "Win32_ComputerSystem", "Caption",
     "CustomizeOption\\User", "ComputerName", false},
    {11, ManagementGroup::kOwner, 512, "Owner String", "KALVORN_OwnerString", "OwnerString",
     "CustomizeOption\\Owner", "OwnerString", true},
    {12, ManagementGroup::kOwner, 513, "System Name", "DMTF_GeneralInformation", "SystemName",
     "CustomizeOption\\Owner", "SystemName", true},
    {13, ManagementGroup::kOwner, 514, "System Location", "DMTF_GeneralInformation",
     "SystemLocation", "CustomizeOption\\Owner", "SystemLocation", true},
    {14, ManagementGroup::kOwner, 515, "System Primary User Name", "DMTF_GeneralInformation",
     "SystemPrimaryUserName", "CustomizeOption\\Owner", "SystemPrimaryUserName", false},
    {15, ManagementGroup::kOwner, 516, "System Primary User Phone", "DMTF_GeneralInformation",
     "SystemPrimaryUserPhone", "CustomizeOption\\Owner", "SystemPrimaryUserPhone", true},
}};

inline constexpr const ManagementItem& ItemOf(int ordinal) {
    return kManagementItems[static_cast<std::size_t>(ordinal - 1)];
}

// The items the Zel editions of the views leave out of their grids.
inline constexpr int kOwnerStringItem = 11;
// The item whose text follows VersionText.
inline constexpr int kVersionItem = 7;
inline constexpr std::string_view kCsdVersionProperty = "CSDVersion";

// The text shown for a Null property, and its built-in English form.
inline constexpr win::LONG kNoValueTextId = 801;
inline constexpr std::string_view kNoValueEnglish = "<Empty>";

// The operating system's version as the views and the export show it; a value that is Null or
// could not be read is nullopt. No `Version`: `noValueText`. No service pack (`CSDVersion`
// Null, unreadable or empty): `Version` alone. Otherwise `Version`, a blank, `CSDVersion`.
// `csdVersion` is read only when `Version` has a value. A value that cannot be turned into
// text raises its vb::Error.
std::string VersionText(const std::optional<win::Variant>& version,
                        const std::function<std::optional<win::Variant>()>& csdVersion,
                        std::string_view noValueText);

}  // namespace kal::management
