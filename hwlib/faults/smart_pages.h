// The SMART attribute test over a drive's data page and threshold page.
#pragma once

#include <cstdint>
#include <span>

namespace kal::faults {

inline constexpr std::size_t kSmartPageSize = 512;

// The identifier of the first of the 30 attributes whose current value (1 to 253) has come down
// to its threshold (1 to 253, at the same index of the threshold page), or 0 when none has.
int FirstAttributeAtThreshold(std::span<const std::uint8_t, kSmartPageSize> values,
                              std::span<const std::uint8_t, kSmartPageSize> thresholds);

}  // namespace kal::faults
