// Battery registers and charge, the NT 4 driver's temperatures, and the keyboard's scan codes.
#pragma once

#include <cstdint>

#include "hwlib/fwcall/transport.h"

namespace kal::fwcall {

inline constexpr DWORD kBattery0Percent = 0x111;
inline constexpr DWORD kBattery1Percent = 0x11E;

// An FWB register read: `length` bytes of the reply from ECX on into `buffer` and, when
// `fromEbx` is given, from EBX on into it. 0 done, 1 failed (buffers untouched).
std::int32_t GetBatteryInfCX_CM(DWORD reg, void* buffer, DWORD length, DWORD cx, void* fromEbx);
std::int32_t SetBatteryInf(DWORD reg, DWORD value);
std::int32_t GetBatPerRem(DWORD* percent);
// The remaining charge of two packs in percent, weighted by their full capacities and rounded.
DWORD WeightedPercent(DWORD p0, DWORD c0, DWORD p1, DWORD c1);
std::int32_t GetNtTemp(win::SHORT* temperatures);
std::int32_t AsciiToScancode(const char* text, win::BYTE* scanCodes);

}  // namespace kal::fwcall
