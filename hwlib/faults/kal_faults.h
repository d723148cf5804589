// KALFaults' exports: the disk SMART check and the battery-charging check.
#pragma once

#include <cstdint>

#define KAL_FAULTS_API extern "C" __attribute__((visibility("default")))

// SmartErrorResult: 0 every disk read is within its thresholds, 1 an attribute is at or below its
// threshold; 1000 version query failed, 1001 enabling SMART failed, 1002 the SMART device did not
// open, 1003 reading attribute values failed, 1004 reading thresholds failed, 1005 no disk checked.
KAL_FAULTS_API std::int32_t IsSmartError(std::int32_t drive);
// ChargingErrorResult: 0 no charging error (or the power line state is neither online nor
// offline), 1 discharging on external power or charging without it; 100 battery number not 0 or
// 1, 200 the firmware-access driver did not open, 201 the ACPI probe did not open, 300 the battery
// block read failed or holds no battery data, 1000 the power status read failed.
KAL_FAULTS_API std::int32_t IsChargingError(std::int32_t battery);
