// KALFaults' exports: the disk SMART check and the battery-charging check.
#pragma once

#include <cstdint>

#define KAL_FAULTS_API extern "C" __attribute__((visibility("default")))

// SmartErrorResult: 0 every disk read is within its thresholds, 1 an attribute is at or below its
// threshold; 1000 version query failed, 1001 enabling SMART failed, 1002 the SMART device did not
// open, 1003 reading attribute values failed, 1004 reading thresholds failed, 1005 no disk checked.
KAL_FAULTS_API std::int32_t IsSmartError(std::int32_t drive);
