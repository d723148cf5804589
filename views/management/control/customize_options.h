// The summary's show/hide settings of the management items (CustomizeOption\System, \OS, \User
// and \Owner of the viewed machine's version subkey), read through a hosted access control.
// Only the exact text "1" shows an item; nothing here creates a key or a first value.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "views/common/view_template.h"
#include "views/management/management_items.h"

namespace kal::management {

// One text per item, item n at index n - 1: what was last read (empty after a failed read) or,
// in the dialog, taken from its check box.
using CustomizeSettings = std::array<std::string, kItemCount>;

inline constexpr std::string_view kShown = "1";
inline constexpr std::string_view kHidden = "0";

// Whether a setting shows its item: exactly "1", compared as a whole and case-sensitively.
constexpr bool IsShown(std::string_view setting) {
    return setting == kShown;
}

// The items in the order the dialog reads and writes their settings (OS, Owner, System, User)
// and in the order the summary reads them (System, OS, User, Owner).
extern const std::array<int, kItemCount> kDialogSettingOrder;
extern const std::array<int, kItemCount> kSummarySettingOrder;

// The one message of a load, save or read with failures: "Registry error." or text 104, under
// "Management Info - Error" or text 103, with an OK button and no icon.
void ShowRegistryError(views::ViewControlTemplate& view);

// Reads the settings of the items in `order` through `reach` (GetRegSZValue with the read key
// followed by `registryMachineName`); each slot takes the returned text whatever the status.
// One message after the last read when any failed. A call that fails as a call (the access
// control missing or not answering) raises its vb::Error and ends the run there.
void ReadSettings(views::ViewControlTemplate& view, win::IDispatch* reach,
                  const std::string& registryMachineName, std::span<const int> order,
                  CustomizeSettings& settings);

// The dialog's load and the summary view's read.
inline void LoadCustomizeOptions(views::ViewControlTemplate& view, win::IDispatch* reach,
                                 const std::string& registryMachineName,
                                 CustomizeSettings& settings) {
    ReadSettings(view, reach, registryMachineName, kDialogSettingOrder, settings);
}
inline void ReadCustomizeOptions(views::ViewControlTemplate& view, win::IDispatch* reach,
                                 const std::string& registryMachineName,
                                 CustomizeSettings& settings) {
    ReadSettings(view, reach, registryMachineName, kSummarySettingOrder, settings);
}

}  // namespace kal::management
