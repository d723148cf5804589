/*
 * Adapts the shared WMI walk and property read for the readers: the walk's callback gets only the
 * instance, the walk's result is cut down to its failure, and TextOf treats a missing value and
 * Null alike.
 */
#include "views/management/management_wmi.h"

#include "platform/automation/vb.h"
#include "views/common/wmi_walk.h"

namespace kal::management {

namespace vb = win::vb;
using win::Variant;

std::optional<vb::Error> WalkQuery(std::string_view machineName, std::string_view queryText,
                                   const std::function<void(win::IDispatch*)>& body) {
    // The caller's body has no result, so the adapter always returns true.
    return views::WalkQuery(nullptr, machineName, queryText, [&](win::IDispatch* instance) {
               body(instance);
               return true;
           })
        .failure;
}

std::optional<Variant> ReadProperty(win::IDispatch* instance, std::string_view name,
                                    std::optional<vb::Error>& failure) {
    return views::ReadProperty(instance, name, &failure);
}

std::optional<std::string> TextOf(const std::optional<Variant>& value) {
    if (!value || value->IsNull()) return std::nullopt;
    return vb::CStr(*value);
}

}  // namespace kal::management
