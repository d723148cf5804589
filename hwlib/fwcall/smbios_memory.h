// The SMBIOS structure table copied out of physical memory by firmware word reads.
#pragma once

#include <cstdint>

#include "hwlib/fwcall/transport.h"

namespace kal::fwcall {

// 1 when an entry point was found and its table copied into `buffer` (`*length` its size),
// 0 otherwise, also when the table would not fit `bufferSize` bytes or its copy failed.
std::int32_t GetSMBIOSDataFromMemory(void* buffer, DWORD bufferSize, DWORD* length);

}  // namespace kal::fwcall
