// The collectors' reads of one machine's root/cimv2 through WMI's scripting face, with the
// rules that their errors-resumed code follows: a walk that cannot start runs its body once
// without an instance, and a property that cannot be read counts as Null.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/vberror.h"
#include "views/common/wmi_moniker.h"
#include "views/common/wmi_walk.h"

namespace kal::parts {

using views::WmiMoniker;

struct WalkResult {
    std::size_t passes = 0;                 // bodies run, the pass without an instance included
    std::optional<win::vb::Error> failure;  // what stopped the walk from starting or going on

    bool Failed() const { return failure.has_value(); }
};

// The body of a walk: the instance (null in the pass without one); false ends the walk there.
using WalkBody = std::function<bool(win::IDispatch* instance)>;

// One binding to a machine's namespace, made when the object is made and used for every query
// of one collector run; a binding that fails makes every walk fail with its error.
class CimSession {
  public:
    explicit CimSession(std::string_view machineName);

    // Runs "select * from <className>" and walks the result in the order WMI gives it.
    WalkResult Walk(std::string_view className, const WalkBody& body);

  private:
    win::ComPtr<win::IDispatch> services_;
    std::optional<win::vb::Error> bindFailure_;
};

// The property's value, or nothing when it cannot be read (no instance, no such property).
using views::ReadProperty;

}  // namespace kal::parts
