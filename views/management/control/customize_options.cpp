/*
 * Holds the two item orders and the one read behind both. For each ordinal it asks the access
 * control's GetRegSZValue for that item's subkey and value, and stores the text by ordinal. It
 * counts replies whose status is not 1, so any failures end in a single message.
 */
#include "views/management/control/customize_options.h"

#include "platform/automation/vb.h"
#include "shell/common/access_contract.h"

namespace kal::management {

using namespace win;

// Each order holds every ordinal from 1 to 15 once, so both fill all slots alike; they differ only
// in the sequence of calls.
const std::array<int, kItemCount> kDialogSettingOrder{6, 7, 11, 13, 12, 14, 15, 3,
                                                      2, 1, 4,  5,  10, 9,  8};
const std::array<int, kItemCount> kSummarySettingOrder{3, 2, 1,  4,  5,  6,  7, 10,
                                                       9, 8, 11, 13, 12, 14, 15};

void ShowRegistryError(views::ViewControlTemplate& view) {
    view.ShowMessage(104, "Registry error.", 103, "Management Info - Error");
}

void ReadSettings(views::ViewControlTemplate& view, IDispatch* reach,
                  const std::string& registryMachineName, std::span<const int> order,
                  CustomizeSettings& settings) {
    const std::string machine = reach::ReadAccessKey() + registryMachineName;
    int failed = 0;
    for (int ordinal : order) {
        const ManagementItem& item = ItemOf(ordinal);
        Variant status(LONG{0});
        Variant text = vb::Invoke(reach, reach::kDispGetRegSZValue, DISPATCH_METHOD,
                                  {Variant(machine), Variant(std::string(item.settingSubkey)),
                                   Variant(std::string(item.settingValue)), Variant::Ref(status)});
        // Slots go by ordinal, not by position in the order, so ordinal 6, read first in the
        // dialog order, still lands at index 5.
        settings[static_cast<std::size_t>(ordinal - 1)] = vb::CStr(text);
        if (vb::CLng(status) != 1) ++failed;
    }
    if (failed > 0) ShowRegistryError(view);
}

}  // namespace kal::management
