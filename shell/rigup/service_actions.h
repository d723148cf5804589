// The service KalSL as the removal stops it: the wait for a pending stop is bounded.
#pragma once

#include <chrono>
#include <cstdint>

namespace kal::rigup {

inline constexpr std::chrono::milliseconds kStopPollInterval{1000};
inline constexpr int kStopPolls = 30;

// UninstallService with the wait given: `polls` queries `interval` apart while the stop is
// pending, then 1.
std::int32_t StopAndDeleteService(std::chrono::milliseconds interval, int polls);

}  // namespace kal::rigup
