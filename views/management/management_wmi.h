// The management readers' WMI access, as their errors-resumed code works: each query binds the
// namespace anew, a walk that cannot start runs its body once without an instance, and a
// property that cannot be read counts as Null.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/vberror.h"
#include "views/common/wmi_moniker.h"

namespace kal::management {

using views::WmiMoniker;

// Binds `machineName`'s root/cimv2 through a new moniker, runs `queryText` and calls `body` for
// each instance in the order the service gives them. When the binding, the query or the start
// of the walk fails, `body` runs once with a null instance. The failure that stopped the walk,
// at its start or after some instances, is returned; nothing when the walk ran to its end.
// `body` must not raise.
std::optional<win::vb::Error> WalkQuery(std::string_view machineName, std::string_view queryText,
                                        const std::function<void(win::IDispatch*)>& body);

// A property of an instance: its value (Null included), or nothing when it cannot be read (no
// instance, no such property). A read that fails on a real instance is kept in `failure`.
std::optional<win::Variant> ReadProperty(win::IDispatch* instance, std::string_view name,
                                         std::optional<win::vb::Error>& failure);

// A value as the item's text: nothing when it is Null or missing; raises what CStr raises.
std::optional<std::string> TextOf(const std::optional<win::Variant>& value);

}  // namespace kal::management
