// Maker, model name and serial number of a monitor from its EDID bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kal::holdings {

struct EdidTexts {
    char maker[128];
    char model[64];
    char serial[64];
};

// The maker's name for EDID bytes 8 and 9 as stored, or "Unknown Manufacturer ID(0x%02x%02x)";
// cut to fit `name`, always terminated.
void GetEdidManufacturerName(std::uint8_t id8, std::uint8_t id9, std::span<char> name);

// Decodes the base block at the start of `edid` (extension blocks after it are ignored); bytes
// the span does not hold read as zero. Every text is cleared first.
void DecodeEdid(std::span<const std::uint8_t> edid, EdidTexts& texts);

}  // namespace kal::holdings
