// What the two editors share: their registration as Visual Basic registers a control, their
// resource component, and the write technique through WMI.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"

#include "views/common/view_server.h"
#include "views/common/wmi_moniker.h"

namespace kal::editors {

inline constexpr const char* kResourceComponent = "KALKeeperInf";
// OwnerString and GeneralInformation, the one public method of each editor.
inline constexpr win::DISPID kDispEditorMethod = 0x60030002;

// One editor deliverable: its type library, its control class and the ProgID it registers.
using EditorServer = views::ViewControlServer;

using views::WmiMoniker;

// A property as text; Null, a property without a stored value, reads as the empty text.
std::string PropertyText(win::IDispatch* object, std::string_view property);

// Calls `body` with every instance of `className` on `machine`, in the order WMI gives them.
// The binding, the query or a body that fails raises its vb::Error.
void ForEachInstance(std::string_view machine, std::string_view className,
                     const std::function<void(win::IDispatch* instance)>& body);

// Stores `value` as `property` of every instance of `className` on `machine`, in the order WMI
// gives them: each instance first with its own current value (Null stays Null), then with
// `value`. The first failure is raised as a vb::Error; the instances stored before it keep what
// was stored. A class without an instance raises WBEM_E_NOT_FOUND: nothing was written.
void WriteEveryInstance(std::string_view machine, std::string_view className,
                        std::string_view property, const win::Variant& value);

}  // namespace kal::editors
