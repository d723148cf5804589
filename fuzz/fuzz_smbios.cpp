// The SMBIOS structure walk, the MIF conversion of the structures it copies and the search for
// the entry point. Every buffer handed over is a heap copy of exactly the size its routine is
// promised, so that a read or write past it is caught; every structure found must lie inside the
// input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "fuzz/check.h"
#include "hwlib/romtables/entry_point.h"
#include "hwlib/romtables/mif_convert.h"
#include "hwlib/romtables/mif_records.h"
#include "hwlib/romtables/smbios_walk.h"

namespace rt = kal::romtables;

using kal::fuzz::Check;
using kal::fuzz::CheckEnded;

namespace {

// The structures of `table` from its start, up to the end of the table or the first one cut off:
// their types, each inside the table.
std::set<std::uint32_t> TypesOf(rt::Bytes table) {
    std::set<std::uint32_t> types;
    for (std::size_t pos = 0; pos < table.size();) {
        std::size_t size = rt::GetSMBIOSStructureSize(table, pos);
        if (size == 0) break;
        Check(size <= table.size() - pos);
        types.insert(table[pos]);
        if (table[pos] == rt::kEndOfTableType) break;
        pos += size;
    }
    return types;
}

// The strings of one structure into fields of every width up to 4 and one of 64.
void ReadStrings(rt::Bytes structure) {
    for (std::size_t width : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{64}}) {
        for (std::uint8_t number = 0; number < 4; ++number) {
            std::vector<char> field(width, 'x');
            std::int32_t got = rt::GetSMBIOSString(structure, number, field.data(), width);
            if (width > 0 && (got == 1 || number == 0))
                Check(std::memchr(field.data(), 0, width) != nullptr);
        }
    }
}

// The walk's copy of one type: `count` whole structures of that type, which convert into as many
// records (type 8: as many ports of each kind).
void WalkAndConvert(rt::Bytes table, std::uint32_t type) {
    std::vector<std::uint8_t> out(table.size());
    rt::TypeRuns runs = rt::SMBIOSStructureWalk(table, type, out.data());
    Check(runs.copied <= table.size());
    std::vector<std::uint8_t> copied(out.begin(), out.begin() + runs.copied);
    std::uint32_t found = 0;
    for (std::size_t pos = 0; pos < copied.size(); ++found) {
        std::size_t size = rt::GetSMBIOSStructureSize(copied, pos);
        Check(size != 0 && copied[pos] == type);
        ReadStrings(rt::Bytes(copied).subspan(pos, size));
        pos += size;
    }
    Check(found == runs.count);

    std::size_t recordSize = rt::MIFRecordSize(type);
    if (recordSize == 0 || runs.count == 0) return;
    for (std::int32_t portKind : {rt::mif::kSerialPorts, rt::mif::kParallelPorts}) {
        std::vector<std::uint8_t> records(recordSize * runs.count);
        std::uint32_t recordCount = 0;
        Check(rt::ConvertStructures(type, copied, runs.count, records.data(), portKind,
                                    &recordCount) == 0);
        // Type 8 gives only the ports of the kind asked for.
        Check(type == 8 ? recordCount <= runs.count : recordCount == runs.count);
        if (type != 8) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> input(data, data + size);
    rt::Bytes table(input);

    std::set<std::uint32_t> types = TypesOf(table);
    // A type no structure has, and one the walk never matches.
    types.insert({40, rt::kInactiveType, 3});
    for (std::uint32_t type : types) WalkAndConvert(table, type);

    std::uint32_t copied = 0, count = 0;
    std::vector<std::uint8_t> out(size);
    rt::GetTypeInf(input.data(), static_cast<std::int32_t>(size), 0, out.data(), &copied, &count);
    Check(copied <= size);

    if (auto found = rt::FindEntryPoint(table)) {
        // The anchor it took lies inside the input, on a 16-byte boundary, with the table's
        // address and length it gave.
        bool inside = false;
        for (std::size_t at = 0; at + 0x1C <= size && !inside; at += 16) {
            std::uint32_t address;
            std::uint16_t length;
            std::memcpy(&address, input.data() + at + 0x18, 4);
            std::memcpy(&length, input.data() + at + 0x16, 2);
            inside = std::memcmp(input.data() + at, "_SM_", 4) == 0 && input[at + 5] <= size - at &&
                     address == found->address && length == found->length;
        }
        Check(inside);
    }
    return 0;
}
