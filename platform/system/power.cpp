/*
 * Answers GetSystemPowerStatus from the [power] section of the current machine's machine.ini, read
 * again on every call. Each setting is checked strictly: a value outside its allowed words is
 * reported once, naming the file and key, and the call fails with ERROR_INVALID_DATA instead of
 * guessing.
 */
#include "platform/system/power.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/winpath.h"
#include "platform/devices/settings.h"
#include "platform/machine/machine.h"
#include "platform/system/system.h"

namespace win {
namespace {

constexpr BYTE kFlagHigh = 1, kFlagLow = 2, kFlagCritical = 4, kFlagCharging = 8,
               kFlagNoBattery = 128, kFlagUnknown = 255;

}  // namespace

BOOL GetSystemPowerStatus(SYSTEM_POWER_STATUS* status) {
    plat::MachinePtr m = plat::ThisMachine();
    if (!status || !m) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    m->LookAgain();  // a caller that polls sees the mains plugged or pulled meanwhile
    if (m->Flag("power", "fail")) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_SUPPORTED));
        return FALSE;
    }
    // Reports the bad key once and sets ERROR_INVALID_DATA; each caller returns its FALSE, so
    // *status is left untouched.
    auto refuse = [&](const char* key, const char* expected) {
        plat::devices::ReportOnce((m->Folder() / "machine.ini").string() + ": [power] " + key +
                                  ": expected " + expected);
        SetLastError(static_cast<DWORD>(ERROR_INVALID_DATA));
        return FALSE;
    };
    // Starts from all-unknown, so an absent ac or battery setting keeps AC_LINE_UNKNOWN, flag 255
    // and percent 255; both battery times stay unknown in every case.
    SYSTEM_POWER_STATUS s{AC_LINE_UNKNOWN,      kFlagUnknown,        BATTERY_PERCENTAGE_UNKNOWN, 0,
                          BATTERY_LIFE_UNKNOWN, BATTERY_LIFE_UNKNOWN};
    std::string ac = m->Setting("power", "ac").value_or("unknown");
    if (EqualsNoCase(ac, "online"))
        s.ACLineStatus = AC_LINE_ONLINE;
    else if (EqualsNoCase(ac, "offline"))
        s.ACLineStatus = AC_LINE_OFFLINE;
    else if (!EqualsNoCase(ac, "unknown"))
        return refuse("ac", "online, offline or unknown");
    std::string battery = m->Setting("power", "battery").value_or("unknown");
    if (EqualsNoCase(battery, "none")) {
        s.BatteryFlag = kFlagNoBattery;
    } else if (!EqualsNoCase(battery, "unknown")) {
        int percent = -1;
        // Only plain decimal text from 0 to 100 passes: the round trip through to_string refuses
        // "+50", "050" and "50%", which sscanf alone would read as 50.
        if (std::sscanf(battery.c_str(), "%d", &percent) != 1 || percent < 0 || percent > 100 ||
            std::to_string(percent) != battery)
            return refuse("battery", "a percent, none or unknown");
        s.BatteryLifePercent = static_cast<BYTE>(percent);
        // Worked bands: 70 gives high (1), 20 low (2), 4 critical (4), and 33 to 66 gives no level
        // bit, so 50 yields 0; charging then ORs in 8.
        s.BatteryFlag = percent > 66   ? kFlagHigh
                        : percent < 5  ? kFlagCritical
                        : percent < 33 ? kFlagLow
                                       : BYTE{0};
        if (m->Flag("power", "charging")) s.BatteryFlag |= kFlagCharging;
    }
    *status = s;
    return TRUE;
}

}  // namespace win
