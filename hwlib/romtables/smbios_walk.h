// The SMBIOS structure walk: the size rule of one structure and the copy of every structure of
// one type out of a table. One source, compiled into KALQmRomTables and the installer's custom
// actions. Reads only the bytes of the span it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kal::romtables {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint8_t kInactiveType = 126;
inline constexpr std::uint8_t kEndOfTableType = 127;

// The size of the structure at `pos`: the formatted area and its string set up to and
// including the closing double NUL (type 5: its formatted area, plus 2 when a NUL word follows
// it, as long as a whole header or the end of the data is found there; otherwise up to its
// double NUL like the others). 0 when the structure is not whole inside `table` (no header, a
// formatted area or a string set cut off by the end).
std::size_t GetSMBIOSStructureSize(Bytes table, std::size_t pos);

// The bytes that `count` structures of a type other than 5, lying one after the other, take up
// to and including the last one's double NUL: for callers that hand structures without their
// length. Reads byte by byte and no further than that; a formatted length below a header's
// ends the measure there.
std::size_t MeasureStructures(const std::uint8_t* structures, std::uint32_t count);

// Every structure of `type`, in table order, appended to `out`, which holds at least
// table.size() bytes. The walk ends at the end-of-table structure, at the end of the data or at
// a structure cut off by it; structures of types from 40 up other than 126 never match.
struct TypeRuns {
    std::uint32_t copied = 0;  // bytes written to `out`
    std::uint32_t count = 0;   // structures found
};
TypeRuns SMBIOSStructureWalk(Bytes table, std::uint32_t type, std::uint8_t* out);

// GetTypeInf over a walk: 0 when structures of the type were copied, 1 otherwise.
std::int32_t GetTypeInf(const std::uint8_t* table, std::int32_t length, std::uint32_t type,
                        std::uint8_t* out, std::uint32_t* copied, std::uint32_t* count);

}  // namespace kal::romtables
