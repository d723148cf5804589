/*
 * Scans a firmware-area image in 16-byte steps for the four-byte anchor, accepts the first
 * candidate whose bytes sum to a multiple of 256 over its own length byte, and reads the structure
 * table's little-endian length and address from fixed offsets within it.
 */
#include "hwlib/romtables/entry_point.h"

#include <cstring>
#include <numeric>

namespace kal::romtables {

namespace {

constexpr char kAnchor[4] = {'_', 'S', 'M', '_'};
constexpr std::size_t kLengthAt = 5;
constexpr std::size_t kTableLengthAt = 0x16;
constexpr std::size_t kTableAddressAt = 0x18;
// Bytes each candidate must have for the fixed reads: the address ends at offset 0x1C (28), so in
// a 64-byte image the last candidate checked starts at 32 (32 + 28 = 60).
constexpr std::size_t kFixedPart = kTableAddressAt + 4;

}  // namespace

std::optional<TableLocation> FindEntryPoint(Bytes image) {
    for (std::size_t at = 0; at + kFixedPart <= image.size(); at += 16) {
        Bytes entry = image.subspan(at);
        if (std::memcmp(entry.data(), kAnchor, sizeof kAnchor) != 0) continue;
        std::size_t length = entry[kLengthAt];
        if (length > entry.size()) continue;
        // The sum is kept in an unsigned int and only its remainder by 256 is tested, which is the
        // same as checking the low eight bits.
        unsigned sum = std::accumulate(entry.begin(), entry.begin() + length, 0u);
        if (sum % 256 != 0) continue;
        TableLocation found;
        found.length =
            static_cast<std::uint16_t>(entry[kTableLengthAt] | entry[kTableLengthAt + 1] << 8);
        found.address = static_cast<std::uint32_t>(entry[kTableAddressAt]) |
                        static_cast<std::uint32_t>(entry[kTableAddressAt + 1]) << 8 |
                        static_cast<std::uint32_t>(entry[kTableAddressAt + 2]) << 16 |
                        static_cast<std::uint32_t>(entry[kTableAddressAt + 3]) << 24;
        return found;
    }
    return std::nullopt;
}

}  // namespace kal::romtables
