// The field rules of the inventory records that take more than a copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kal::lens {

// The interface code of the first of "IDE", "SCSI", "ESDI", "Floppy Disk Interface", "PCMCIA",
// "USB" found in the text: 5, 3, 4, 13, 14, 16; none found gives no code.
std::optional<std::int32_t> InterfaceCode(std::string_view text);
// The number that all the trailing digits of a device identifier make (PHYSICALDRIVE12 is 12);
// 0 when it ends in no digit.
std::int32_t DriveNumber(std::string_view deviceId);
// The revision in a CD/DVD device identifier: what follows the first "__" and the underscores
// after it, up to the next underscore or backslash.
std::string RevisionText(std::string_view deviceId);
// The part of a text before its first backslash.
std::string_view BeforeBackslash(std::string_view text);
// A decimal text of bytes as kilobytes, truncated; beyond 32 bits the largest 32-bit value.
std::uint32_t KilobytesOf(std::string_view bytes);
// A decimal text as a signed 32-bit number, held at the limits as strtol holds it; 0 for no
// number.
std::int32_t DecimalLong(std::string_view text);

}  // namespace kal::lens
