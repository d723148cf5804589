#include "hwlib/romtables/smbios_walk.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kal::romtables {

namespace {

constexpr std::size_t kHeaderSize = 4;  // type, length, handle

bool NulWordAt(Bytes table, std::size_t at) {
    return at + 1 < table.size() && table[at] == 0 && table[at + 1] == 0;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The offset of the first two NULs in a row at or after `from`, or kNone. Sixteen bytes at a
// time where the processor has SSE2: the walk runs once per requested type over the whole
// table, and string sets make up most of it.
std::size_t FindNulPair(Bytes b, std::size_t from) {
    std::size_t k = from;
    bool lastWasNul = false;  // the byte before k, once a block has been looked at
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= b.size(); k += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + k));
        auto nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
        if (lastWasNul && (nuls & 1)) return k - 1;
        if (unsigned pairs = nuls & (nuls >> 1)) return k + std::countr_zero(pairs);
        lastWasNul = (nuls >> 15) != 0;
    }
#endif
    if (lastWasNul && k < b.size() && b[k] == 0) return k - 1;
    for (; k + 1 < b.size(); ++k)
        if (b[k] == 0 && b[k + 1] == 0) return k;
    return kNone;
}

// A header whose formatted area lies whole inside the data.
bool StartsStructure(Bytes b, std::size_t at) {
    if (at > b.size() || b.size() - at < kHeaderSize) return false;
    std::size_t formatted = b[at + 1];
    return formatted >= kHeaderSize && formatted <= b.size() - at;
}

// Types from 40 up were not defined when the walk's matching rule was fixed; only the
// inactive type keeps matching.
bool Matchable(std::uint32_t type) {
    return type < 40 || type == kInactiveType;
}

// Inlined into the walk, which takes it for every structure of the table once per type.
[[gnu::always_inline]] inline std::size_t StructureSize(Bytes table, std::size_t pos) {
    if (pos >= table.size() || table.size() - pos < kHeaderSize) return 0;
    Bytes rest = table.subspan(pos);
    std::size_t formatted = rest[1];
    if (formatted < kHeaderSize || formatted > rest.size()) return 0;
    if (rest[0] == 5) {
        // Firmware that gives this type a string set would send the walk into its strings; the
        // type's own rule is kept where a structure really begins after it.
        std::size_t next = NulWordAt(rest, formatted) ? formatted + 2 : formatted;
        if (next == rest.size() || StartsStructure(rest, next)) return next;
    }
    std::size_t pair = FindNulPair(rest, formatted);
    return pair == kNone ? 0 : pair + 2;
}

}  // namespace

std::size_t GetSMBIOSStructureSize(Bytes table, std::size_t pos) {
    return StructureSize(table, pos);
}

std::size_t MeasureStructures(const std::uint8_t* structures, std::uint32_t count) {
    std::size_t pos = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t end = pos + structures[pos + 1];
        if (structures[pos + 1] < kHeaderSize) break;
        while (structures[end] != 0 || structures[end + 1] != 0) ++end;
        pos = end + 2;
    }
    return pos;
}

TypeRuns SMBIOSStructureWalk(Bytes table, std::uint32_t type, std::uint8_t* out) {
    TypeRuns runs;
    bool wanted = Matchable(type);
    std::size_t runStart = 0;
    std::size_t runEnd = 0;  // runStart == runEnd: no run open
    auto closeRun = [&] {
        if (runEnd == runStart) return;
        std::memcpy(out + runs.copied, table.data() + runStart, runEnd - runStart);
        runs.copied += static_cast<std::uint32_t>(runEnd - runStart);
        runStart = runEnd;
    };
    std::size_t pos = 0;
    while (pos < table.size()) {
        std::size_t size = StructureSize(table, pos);
        if (size == 0) break;  // cut off by the end of the data
        std::uint8_t structType = table[pos];
        if (structType == kEndOfTableType) break;
        if (wanted && structType == type) {
            if (runEnd != pos) {
                closeRun();
                runStart = pos;
            }
            runEnd = pos + size;
            ++runs.count;
        } else {
            closeRun();
        }
        pos += size;
    }
    closeRun();
    return runs;
}

std::int32_t GetTypeInf(const std::uint8_t* table, std::int32_t length, std::uint32_t type,
                        std::uint8_t* out, std::uint32_t* copied, std::uint32_t* count) {
    *copied = 0;
    *count = 0;
    if (length <= 0) return 1;
    TypeRuns runs = SMBIOSStructureWalk(Bytes(table, static_cast<std::size_t>(length)), type, out);
    *copied = runs.copied;
    *count = runs.count;
    return runs.count > 0 ? 0 : 1;
}

}  // namespace kal::romtables
