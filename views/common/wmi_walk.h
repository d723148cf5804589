// For Each over a WMI query as the views' and the exporter's code runs it, with errors resumed:
// a walk that cannot start (no binding, no class, no access) runs its body once with no
// instance in hand; a walk that fails after some instances ends there. The failure is returned,
// never raised.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/vberror.h"

namespace kal::views {

struct WalkResult {
    std::optional<win::vb::Error> failure;  // what stopped the walk before its end
    std::size_t given = 0;                  // instances handed to the body
    bool StartFailed() const { return failure.has_value() && given == 0; }
};

// The body gets each instance in the order WMI gives them, or null once when the walk could not
// start; it returns false to leave the walk early (no failure then).
using WalkBody = std::function<bool(win::IDispatch* instance)>;

// Runs "select ..." `query` on `services`, or, when `services` is null, on root/cimv2 of
// `machine` bound anew through its WmiMoniker.
WalkResult WalkQuery(win::IDispatch* services, std::string_view machine, std::string_view query,
                     const WalkBody& body);

// A property of an instance: its value (Null included), or nothing when there is no instance or
// it cannot be read; a read that fails on a real instance is kept in `failure` when given.
std::optional<win::Variant> ReadProperty(win::IDispatch* instance, std::string_view name,
                                         std::optional<win::vb::Error>* failure = nullptr);

}  // namespace kal::views
