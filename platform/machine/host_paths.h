// What the platform remembers of a machine's files between calls, and when it looks again. A
// resolved path or a texts file the process itself has not changed since is taken as it was (a
// change made from outside is seen by the next process); machine.ini is looked at again at each
// request as well (Machine::LookAgain).
#pragma once

#include <optional>
#include <string>

#include "platform/machine/machine.h"

namespace plat {

// The host path remembered for a resolved Windows path (keyed as Machine::HostPath keys it).
std::optional<fs::path> RememberedHostPath(const std::string& key);
void RememberHostPath(std::string key, const fs::path& path);

// How many times the platform has changed machines' files itself (each ForgetHostPaths): a
// cache that looked at its file when the count was what it is now need not look again.
unsigned MachineFileChanges();

}  // namespace plat
