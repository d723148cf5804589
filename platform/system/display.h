// The display devices of a machine: its display adapters and, per adapter, the monitors
// connected to it, as the machine folder declares them in machine.ini [display] (README.md).
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x1;
inline constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE = 0x4;
inline constexpr DWORD DISPLAY_DEVICE_MIRRORING_DRIVER = 0x8;
inline constexpr DWORD DISPLAY_DEVICE_VGA_COMPATIBLE = 0x10;
inline constexpr DWORD DISPLAY_DEVICE_REMOVABLE = 0x20;
// A monitor's own state.
inline constexpr DWORD DISPLAY_DEVICE_ACTIVE = 0x1;
inline constexpr DWORD DISPLAY_DEVICE_ATTACHED = 0x2;

struct DISPLAY_DEVICEA {
    DWORD cb;
    char DeviceName[32];
    char DeviceString[128];
    DWORD StateFlags;
    char DeviceID[128];
    char DeviceKey[128];
};
static_assert(sizeof(DISPLAY_DEVICEA) == 424);

// Device `devNum` of the machine: with no device name an adapter ("\\.\DISPLAY1", ...), with an
// adapter's name one of its monitors ("\\.\DISPLAY1\Monitor0", ...). FALSE past the last device,
// for a name that is no adapter, for a record whose cb does not reach DeviceID (the fields past
// cb are not written), and when the machine's declaration is malformed.
BOOL EnumDisplayDevicesA(const char* device, DWORD devNum, DISPLAY_DEVICEA* displayDevice,
                         DWORD flags);

}  // namespace win
