// The method keys of KALFar: one 47-character key per keyed method, shared with the pages.
// They are settings of this machine beside KALReach's access keys, with fixed defaults; they
// are never logged or shown.
#pragma once

#include <string>

#include "platform/automation/dispatch.h"

namespace kal::far {

// The key of the keyed method with dispatch identifier `id`; the empty text for a method
// without one.
std::string MethodKey(win::DISPID id);
// Whether argument `keyArgument` of the call starts with the key of method `id`.
bool KeyMatches(plat::DispCall& call, std::size_t keyArgument, win::DISPID id);

}  // namespace kal::far
