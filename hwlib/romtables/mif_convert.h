// SMBIOS-to-MIF conversion: SMBIOS structures of one type, as the walk copies them out, into the
// fixed-size records of mif_records.h. Decoding only: it reads the bytes of the span it is given
// and writes into the caller's record buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hwlib/romtables/smbios_walk.h"

namespace kal::romtables {

// The record size of a type (type 8: the larger of the two port records), 0 for a type the
// conversion does not serve.
std::size_t MIFRecordSize(std::uint32_t type);

// Converts `count` structures of `type` lying one after the other in `structures` into records
// at `records`, which holds count records of the type (see MIFRecordSize). `portKind` chooses
// the type-8 records (mif::kSerialPorts, mif::kParallelPorts). 0 with the number of records in
// `recordCount`; 1 for a type that is not served (nothing written, `recordCount` untouched).
// A structure cut off by the end of `structures` ends the conversion.
std::int32_t ConvertStructures(std::uint32_t type, Bytes structures, std::uint32_t count,
                               void* records, std::int32_t portKind, std::uint32_t* recordCount);

// The string `number` (1-based) of one structure into `field` of `width` bytes, cut to width - 1
// characters: 1 when found. Number 0 empties the field; a number beyond the strings leaves it as
// it was; both give 0.
std::int32_t GetSMBIOSString(Bytes structure, std::uint8_t number, char* field, std::size_t width);

// The DMTF enumeration text of a group's attribute for `value`; "" for an unlisted pair.
std::string_view GetMIFEnumText(std::string_view group, std::string_view attribute,
                                std::uint32_t value);

}  // namespace kal::romtables
