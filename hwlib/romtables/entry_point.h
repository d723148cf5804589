// The SMBIOS entry point ("_SM_") in an image of the firmware area.
#pragma once

#include <cstdint>
#include <optional>

#include "hwlib/romtables/smbios_walk.h"

namespace kal::romtables {

inline constexpr std::uint32_t kFirmwareAreaAddress = 0xF0000;
inline constexpr std::uint32_t kFirmwareAreaSize = 0x10000;

struct TableLocation {
    std::uint32_t address = 0;
    std::uint16_t length = 0;
};

// The first anchor on a 16-byte boundary whose entry point sums to 0 over its length byte
// (a length of 0 counts as valid). An entry point whose length reaches past the image cannot be
// checked and is passed over.
std::optional<TableLocation> FindEntryPoint(Bytes image);

}  // namespace kal::romtables
