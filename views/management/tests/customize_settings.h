// The show/hide settings of the management items as the view tests give them to a machine: the
// values by item, written as regedit text of the CustomizeOption keys; and the items' labels
// and groups in catalogue order.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kal::management::testing {

inline constexpr const char* kVersionKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10";

using Texts = std::vector<std::string>;
using Settings = std::map<std::string, std::string>;  // "Subkey\Value" -> text

inline const Texts kLabels = {"Model",
                              "Manufacturer",
                              "Serial Number",
                              "UUID",
                              "BIOS Version",
                              "Caption",
                              "Version",
                              "Owner",
                              "Organization",
                              "Computer Name",
                              "Owner String",
                              "System Name",
                              "System Location",
                              "System Primary User Name",
                              "System Primary User Phone"};
inline const Texts kGroups = {"System", "System", "System", "System", "System",
                              "OS",     "OS",     "User",   "User",   "User",
                              "Owner",  "Owner",  "Owner",  "Owner",  "Owner"};

// The items' settings: subkey and value name, in catalogue order.
inline const std::vector<std::pair<std::string, std::string>> kSettingNames = {
    {"System", "Model"},
    {"System", "Manufacturer"},
    {"System", "IdentifyingNumber"},
    {"System", "UUID"},
    {"System", "BIOSVersion"},
    {"OS", "Caption"},
    {"OS", "Version"},
    {"User", "Owner"},
    {"User", "Organization"},
    {"User", "ComputerName"},
    {"Owner", "OwnerString"},
    {"Owner", "SystemName"},
    {"Owner", "SystemLocation"},
    {"Owner", "SystemPrimaryUserName"},
    {"Owner", "SystemPrimaryUserPhone"}};

inline std::string SettingName(int item) {
    const auto& [key, value] = kSettingNames[static_cast<std::size_t>(item - 1)];
    return key + "\\" + value;
}

// Settings of every item: `text` for all, with `changes` by item.
inline Settings AllSettings(const std::string& text,
                            const std::map<int, std::string>& changes = {}) {
    Settings settings;
    for (int item = 1; item <= 15; ++item) {
        auto change = changes.find(item);
        settings[SettingName(item)] = change == changes.end() ? text : change->second;
    }
    return settings;
}

// Regedit text of the CustomizeOption keys `keys` with those of `settings` that lie in them.
inline std::string SettingsReg(const Settings& settings,
                               const Texts& keys = {"System", "OS", "User", "Owner"}) {
    std::string text;
    for (const auto& key : keys) {
        text += "[" + std::string(kVersionKey) + "\\CustomizeOption\\" + key + "]\n";
        for (const auto& [name, value] : settings) {
            if (name.rfind(key + "\\", 0) != 0) continue;
            text += "\"" + name.substr(key.size() + 1) + "\"=\"" + value + "\"\n";
        }
    }
    return text;
}

// A message box of the management family as the desktop records it.
inline std::string Box(const std::string& text,
                       const std::string& title = "Management Info - Error") {
    return title + " | " + text + " | 0 | OK";
}

}  // namespace kal::management::testing
