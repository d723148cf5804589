// The firmware call transport: one register block to the firmware and its reply back, through
// the firmware-access driver, the NT 4 driver or the firmware port, by the platform kind.
#pragma once

#include "hwlib/fwcall/kal_fwcall.h"

namespace kal::fwcall {

enum class FwcallOsKind : std::uint32_t {
    Unknown = 0,
    Win95 = 1,
    Win98Me = 2,
    NT4 = 3,
    Win2000 = 4
};

// From GetVersion's packed number.
FwcallOsKind OsKindOf(DWORD packedVersion);
// Fixes the process's platform kind: the library's attachment.
void Attach();
FwcallOsKind OsKind();

// driverStatus may be null.
FwcallResult FwcallGetSet(const FwcallRegisters& in, FwcallRegisters& out, DWORD* driverStatus);
FwcallResult FwcallGetSetVRX(const FwcallRegisters& in, FwcallRegisters& out, DWORD* driverStatus,
                             win::HANDLE driver, win::HANDLE acpiProbe);

win::HANDLE OpenKalDriver();
win::HANDLE OpenACPISystemDriver();
bool HasACPIDriverFile();

// The handles a caller keeps open across many calls; none: each call opens its own.
struct Handles {
    win::HANDLE driver;
    win::HANDLE acpiProbe;
};
FwcallResult Call(const FwcallRegisters& in, FwcallRegisters& out, const Handles* handles);

// \\.\GRUMETAX's data request: `count` bytes of a firmware block (function 1 and 2 the battery
// packs, 3 the temperatures, 256 one byte) into `data`, which holds what it held before when the
// driver reports a status other than 0. False when the request got no reply; `status` is the
// driver's word.
bool GrumetaxData(win::HANDLE device, DWORD function, DWORD offset, DWORD count, std::uint8_t* data,
                  DWORD& status);
win::HANDLE OpenGrumetax(DWORD access);

}  // namespace kal::fwcall
