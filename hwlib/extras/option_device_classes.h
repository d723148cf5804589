// The eight option-device classes the provider serves, in the order both requests compare the
// class name, each with its reading.
#pragma once

#include <mutex>
#include <span>

#include "hwlib/extras/request.h"

namespace kal::extras {

std::span<const ServedClass> ServedClasses();
// The served class of that exact name (letter case included), or null.
const ServedClass* FindServedClass(const char* name);

// Held around every call into the inventory library and the monitor tables, which keep
// process-wide state while requests run on several threads at once.
std::mutex& InventoryLock();

}  // namespace kal::extras
