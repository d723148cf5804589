// The machine's physical memory: one sparse image per machine, declared by the files of its
// folder's memory/ (README.md) and read by every device that reads memory.
#pragma once

#include <cstdint>
#include <span>

#include "platform/machine/machine.h"

namespace plat::devices {

// Copies the physical memory at `address` into `out`. Bytes that no region declares read as 0.
// False, with `out` left as it was, when the range goes beyond the machine's memory or the image
// is refused (its files are malformed: the reason goes to standard error once).
bool ReadPhysicalMemory(const Machine& machine, std::uint64_t address, std::span<std::uint8_t> out);

// The size of the machine's physical memory in bytes; 0 when the image is refused.
std::uint64_t PhysicalMemorySize(const Machine& machine);

}  // namespace plat::devices
