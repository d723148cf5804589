// The power status of a machine: mains and battery, as machine.ini declares them.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr BYTE AC_LINE_OFFLINE = 0;
inline constexpr BYTE AC_LINE_ONLINE = 1;
inline constexpr BYTE AC_LINE_UNKNOWN = 255;
inline constexpr BYTE BATTERY_PERCENTAGE_UNKNOWN = 255;
inline constexpr DWORD BATTERY_LIFE_UNKNOWN = 0xFFFFFFFFu;

struct SYSTEM_POWER_STATUS {
    BYTE ACLineStatus;
    BYTE BatteryFlag;
    BYTE BatteryLifePercent;
    BYTE Reserved1;
    DWORD BatteryLifeTime;
    DWORD BatteryFullLifeTime;
};

// From [power] of machine.ini: ac = online, offline or unknown (the default); battery = a
// percent, none or unknown (the default); charging = yes; fail = yes makes the query fail
// (ERROR_NOT_SUPPORTED). Battery times are unknown.
BOOL GetSystemPowerStatus(SYSTEM_POWER_STATUS* status);

}  // namespace win
