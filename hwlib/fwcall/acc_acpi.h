// GetAccACPI of the build without the prefix: one item of a firmware block, through the firmware
// or, on Windows NT, through the NT 4 driver's data request.
#pragma once

#include <cstdint>

#include "hwlib/fwcall/transport.h"

namespace kal::fwcall {

std::int32_t GetAccACPI(DWORD code, void* buffer, const char* valueName, DWORD batteryNumber);

}  // namespace kal::fwcall
