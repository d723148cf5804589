// The firmware-call library's exports. One source gives two libraries: KALQmFwcall, whose names
// carry the "QM" prefix, and KALFwcall, built with KAL_FWCALL_PLAIN_NAMES (edition.h).
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "platform/devices/devices.h"
#include "platform/system/system.h"

namespace kal::fwcall {

using win::DWORD;

// The six registers of a firmware call. In the reply AH (bits 8-15 of EAX) is the firmware's
// status, 0 meaning success.
struct FwcallRegisters {
    DWORD EAX = 0;
    DWORD EBX = 0;
    DWORD ECX = 0;
    DWORD EDX = 0;
    DWORD ESI = 0;
    DWORD EDI = 0;
};
static_assert(sizeof(FwcallRegisters) == 24);

using FwcallResult = std::uint32_t;
inline constexpr FwcallResult kFwcallDone = 0;
inline constexpr FwcallResult kFwcallUnknownCode = 1;
inline constexpr FwcallResult kFwcallOpenRefused = 100;
inline constexpr FwcallResult kFwcallCloseRefused = 200;
inline constexpr FwcallResult kFwcallCallRefused = 300;
inline constexpr FwcallResult kFwcallNoDriver = 400;
inline constexpr FwcallResult kFwcallUnknownOs = 500;

}  // namespace kal::fwcall

#define KAL_FWCALL_API extern "C" __attribute__((visibility("default")))
#ifdef KAL_FWCALL_PLAIN_NAMES
#define KAL_FWCALL(name) name
#else
#define KAL_FWCALL(name) QM##name
#endif

// Transport. 0 and the other FwcallResult codes.
KAL_FWCALL_API kal::fwcall::FwcallResult KAL_FWCALL(FwcallGetSet)(
    const kal::fwcall::FwcallRegisters* in, kal::fwcall::FwcallRegisters* out,
    win::DWORD* driverStatus);
KAL_FWCALL_API kal::fwcall::FwcallResult KAL_FWCALL(FwcallGetSetVRX)(
    const kal::fwcall::FwcallRegisters* in, kal::fwcall::FwcallRegisters* out,
    win::DWORD* driverStatus, win::HANDLE driver, win::HANDLE acpiProbe);
KAL_FWCALL_API kal::fwcall::FwcallRegisters* KAL_FWCALL(SetRegister)(
    kal::fwcall::FwcallRegisters* block, win::DWORD eax, win::DWORD ebx, win::DWORD ecx,
    win::DWORD edx, win::DWORD esi, win::DWORD edi);
KAL_FWCALL_API kal::fwcall::FwcallRegisters* KAL_FWCALL(InitRegister)(
    kal::fwcall::FwcallRegisters* block);
KAL_FWCALL_API win::HANDLE KAL_FWCALL(OpenKalDriver)();
KAL_FWCALL_API win::HANDLE KAL_FWCALL(OpenACPISystemDriver)();
KAL_FWCALL_API win::BOOL KAL_FWCALL(CloseKalDriver)(win::HANDLE handle);
KAL_FWCALL_API win::BOOL KAL_FWCALL(CloseACPISystemDriver)(win::HANDLE handle);

// Address table and firmware blocks. GetACPIAddr, ReadMemory32 and GetAccACPITemp: 1 done,
// 0 failed; the block readers: 0 done, 1 failed.
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetACPIAddr)(win::DWORD itemType, win::DWORD* itemAddress,
                                                    void* unused, win::HANDLE driver,
                                                    win::HANDLE acpiProbe,
                                                    win::DWORD* eventLogFlag);
KAL_FWCALL_API std::int32_t KAL_FWCALL(ReadMemory32)(win::DWORD address, void* buffer,
                                                     win::DWORD length);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetAccACPITemp)(win::DWORD unused, win::DWORD code,
                                                       void* buffer, void* unused2);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetOwnerStringInf)(void* buffer, win::DWORD length);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetACInf)(void* buffer, win::DWORD length);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetBattery0Inf)(void* buffer, win::DWORD length);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetBattery1Inf)(void* buffer, win::DWORD length);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetTemperatureInf)(void* buffer, win::DWORD length);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetEventLogInf)(void* buffer, win::DWORD length);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetECResetCommandInf)(void* buffer, win::DWORD length);

// Battery, temperature and keyboard routines: 0 done, 1 failed, except GetNtTemp (-1 when the
// driver does not open, else the result of closing it) and AsciiToScancode (1 done, 0 failed).
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetBatteryInf)(win::DWORD reg, void* buffer,
                                                      win::DWORD length);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetBatteryInfCX)(win::DWORD reg, void* buffer,
                                                        win::DWORD length, win::DWORD cx);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetBatteryInfCX_CM)(win::DWORD reg, void* buffer,
                                                           win::DWORD length, win::DWORD cx,
                                                           void* buffer2);
KAL_FWCALL_API std::int32_t KAL_FWCALL(SetBatteryInf)(win::DWORD reg, win::DWORD value);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetBatPerRem)(win::DWORD* percent);
KAL_FWCALL_API std::int32_t KAL_FWCALL(GetNtTemp)(win::SHORT* temperatures /* four */);
KAL_FWCALL_API std::int32_t KAL_FWCALL(AsciiToScancode)(const char* text, win::BYTE* scanCodes);

#ifdef KAL_FWCALL_PLAIN_NAMES
// 1 when the item was read, 0 otherwise.
KAL_FWCALL_API std::int32_t GetAccACPI(win::DWORD unused, win::DWORD code, void* buffer,
                                       const char* valueName, void* unused2,
                                       win::DWORD batteryNumber);
#else
// SMBIOS structure table from firmware memory: 1 found (length stored, table copied), 0 not.
// The buffer must hold 65,535 bytes; GetSMBIOSDataFromMemorySized takes its size and refuses a
// table that does not fit.
KAL_FWCALL_API std::int32_t GetSMBIOSDataFromMemory(void* buffer, win::DWORD* length);
KAL_FWCALL_API std::int32_t GetSMBIOSDataFromMemorySized(void* buffer, win::DWORD bufferSize,
                                                         win::DWORD* length);
#endif
