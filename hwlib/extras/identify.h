// The texts of a drive's answer to ATA IDENTIFY DEVICE: characters stored two to a 16-bit word,
// the first in the word's high byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kal::extras {

inline constexpr std::size_t kIdentifySize = 512;

// The serial number of bytes 20-39, up to a NUL, its leading blanks dropped; inner and trailing
// blanks stay.
std::string IdentifySerialNumber(std::span<const std::uint8_t, kIdentifySize> data);
// The firmware revision of bytes 46-53, up to a NUL, without the blanks that pad it.
std::string IdentifyFirmwareRevision(std::span<const std::uint8_t, kIdentifySize> data);

}  // namespace kal::extras
