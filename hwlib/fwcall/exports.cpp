// The library's entry points. Compiled once per build: the names carry the "QM" prefix or not
// (KAL_FWCALL_PLAIN_NAMES), and each build exports only its own extra routine.
#include "hwlib/fwcall/acc_acpi.h"
#include "hwlib/fwcall/battery.h"
#include "hwlib/fwcall/kal_fwcall.h"
#include "hwlib/fwcall/smbios_memory.h"
#include "hwlib/fwcall/transport.h"
#include "hwlib/fwcall/vrx.h"
#include "platform/com/module.h"

#define KAL_FWCALL_TEXT(x) #x
// The two-step stringify expands the macro argument first, so KAL_FWCALL(CloseKalDriver) becomes
// "QMCloseKalDriver" or "CloseKalDriver" as text before the alias attribute below reads it.
#define KAL_FWCALL_NAME_TEXT(name) KAL_FWCALL_TEXT(name)

namespace fw = kal::fwcall;
using fw::FwcallRegisters;
using fw::FwcallResult;
using win::DWORD;
using win::HANDLE;

namespace {

// A library linked at load time is attached before main; LoadLibrary attaches through DllMain.
__attribute__((constructor)) void AttachAtLoad() {
    // Attach runs here at load and again on every DllMain call, so one process can run it more
    // than once, as the tests' AttachLibraries does.
    fw::Attach();
}

}  // namespace

// The reason argument is ignored: every notification calls Attach, and the routine always returns
// TRUE.
KAL_FWCALL_API win::BOOL DllMain(win::HINSTANCE, DWORD, void*) {
    fw::Attach();
    return win::TRUE;
}

FwcallResult KAL_FWCALL(FwcallGetSet)(const FwcallRegisters* in, FwcallRegisters* out,
                                      DWORD* driverStatus) {
    // A null register block returns kFwcallUnknownCode (1) without reaching the transport;
    // driverStatus is passed through and may be null.
    if (!in || !out) return fw::kFwcallUnknownCode;
    return fw::FwcallGetSet(*in, *out, driverStatus);
}

FwcallResult KAL_FWCALL(FwcallGetSetVRX)(const FwcallRegisters* in, FwcallRegisters* out,
                                         DWORD* driverStatus, HANDLE driver, HANDLE acpiProbe) {
    if (!in || !out) return fw::kFwcallUnknownCode;
    return fw::FwcallGetSetVRX(*in, *out, driverStatus, driver, acpiProbe);
}

FwcallRegisters* KAL_FWCALL(SetRegister)(FwcallRegisters* block, DWORD eax, DWORD ebx, DWORD ecx,
                                         DWORD edx, DWORD esi, DWORD edi) {
    // Fills the six registers in declared order, EAX to EDI; a null block is left alone and null
    // is returned.
    if (block) *block = FwcallRegisters{eax, ebx, ecx, edx, esi, edi};
    return block;
}

FwcallRegisters* KAL_FWCALL(InitRegister)(FwcallRegisters* block) {
    // Zeroes all six registers; the result is the caller's own pointer, or null.
    if (block) *block = FwcallRegisters{};
    return block;
}

HANDLE KAL_FWCALL(OpenKalDriver)() {
    return fw::OpenKalDriver();
}
HANDLE KAL_FWCALL(OpenACPISystemDriver)() {
    return fw::OpenACPISystemDriver();
}
win::BOOL KAL_FWCALL(CloseKalDriver)(HANDLE handle) {
    // Any handle goes straight to CloseHandle, and the CloseACPISystemDriver alias below lands
    // here too.
    return win::CloseHandle(handle);
}
// One entry under two names.
extern "C" win::BOOL KAL_FWCALL(CloseACPISystemDriver)(HANDLE handle)
    __attribute__((alias(KAL_FWCALL_NAME_TEXT(KAL_FWCALL(CloseKalDriver)))));

std::int32_t KAL_FWCALL(GetACPIAddr)(DWORD itemType, DWORD* itemAddress, void*, HANDLE driver,
                                     HANDLE acpiProbe, DWORD* eventLogFlag) {
    // The routine writes both as it goes; a caller that passes none gets a scratch value.
    DWORD scratchAddress = 0, scratchFlag = 0;
    // The third parameter is ignored; the two handles are passed together, driver first, probe
    // second.
    return fw::GetACPIAddr(itemType, itemAddress ? itemAddress : &scratchAddress,
                           fw::Handles{driver, acpiProbe},
                           eventLogFlag ? eventLogFlag : &scratchFlag);
}

std::int32_t KAL_FWCALL(ReadMemory32)(DWORD address, void* buffer, DWORD length) {
    // A null buffer is refused only when bytes would be copied; a zero length with a null buffer
    // still reaches the reader. The reader's bool becomes the 1/0 the header promises.
    if (!buffer && length) return 0;
    return fw::ReadMemory32(address, static_cast<std::uint8_t*>(buffer), length) ? 1 : 0;
}

// The first and last arguments are ignored, and the buffer is passed on unchecked.
std::int32_t KAL_FWCALL(GetAccACPITemp)(DWORD, DWORD code, void* buffer, void*) {
    return fw::GetAccACPITemp(code, static_cast<std::uint8_t*>(buffer));
}

std::int32_t KAL_FWCALL(GetOwnerStringInf)(void* buffer, DWORD length) {
    return fw::ReadBlock(fw::kOwnerStringAdr, 0, buffer, length);
}
std::int32_t KAL_FWCALL(GetACInf)(void* buffer, DWORD length) {
    // Offset -1 from battery 0's address reads the single AC byte that sits just before battery
    // 0's block.
    return fw::ReadBlock(fw::kBattery0Adr, -1, buffer, length);
}
std::int32_t KAL_FWCALL(GetBattery0Inf)(void* buffer, DWORD length) {
    return fw::ReadBlock(fw::kBattery0Adr, 0, buffer, length);
}
std::int32_t KAL_FWCALL(GetBattery1Inf)(void* buffer, DWORD length) {
    return fw::ReadBlock(fw::kBattery1Adr, 0, buffer, length);
}
std::int32_t KAL_FWCALL(GetTemperatureInf)(void* buffer, DWORD length) {
    return fw::ReadBlock(fw::kTemperatureAdr, 0, buffer, length);
}
std::int32_t KAL_FWCALL(GetEventLogInf)(void* buffer, DWORD length) {
    return fw::ReadBlock(fw::kEventLogAdr, 0, buffer, length);
}
std::int32_t KAL_FWCALL(GetECResetCommandInf)(void* buffer, DWORD length) {
    return fw::ReadBlock(fw::kECResetCommandAdr, 0, buffer, length);
}

std::int32_t KAL_FWCALL(GetBatteryInf)(DWORD reg, void* buffer, DWORD length) {
    // GetBatteryInf and GetBatteryInfCX are GetBatteryInfCX_CM with CX 0 and no second buffer;
    // with one, the tests find EBX and then ECX copied into it.
    return fw::GetBatteryInfCX_CM(reg, buffer, length, 0, nullptr);
}
std::int32_t KAL_FWCALL(GetBatteryInfCX)(DWORD reg, void* buffer, DWORD length, DWORD cx) {
    return fw::GetBatteryInfCX_CM(reg, buffer, length, cx, nullptr);
}
std::int32_t KAL_FWCALL(GetBatteryInfCX_CM)(DWORD reg, void* buffer, DWORD length, DWORD cx,
                                            void* buffer2) {
    return fw::GetBatteryInfCX_CM(reg, buffer, length, cx, buffer2);
}
std::int32_t KAL_FWCALL(SetBatteryInf)(DWORD reg, DWORD value) {
    return fw::SetBatteryInf(reg, value);
}
std::int32_t KAL_FWCALL(GetBatPerRem)(DWORD* percent) {
    return fw::GetBatPerRem(percent);
}
std::int32_t KAL_FWCALL(GetNtTemp)(win::SHORT* temperatures) {
    return fw::GetNtTemp(temperatures);
}
std::int32_t KAL_FWCALL(AsciiToScancode)(const char* text, win::BYTE* scanCodes) {
    return fw::AsciiToScancode(text, scanCodes);
}

#ifdef KAL_FWCALL_PLAIN_NAMES
// The first and fifth arguments are ignored.
std::int32_t GetAccACPI(DWORD, DWORD code, void* buffer, const char* valueName, void*,
                        DWORD batteryNumber) {
    return fw::GetAccACPI(code, buffer, valueName, batteryNumber);
}
#else
std::int32_t GetSMBIOSDataFromMemory(void* buffer, DWORD* length) {
    // The caller's buffer holds the largest table a 16-bit length can give.
    return fw::GetSMBIOSDataFromMemory(buffer, 0xFFFF, length);
}
// Unlike the export above, the caller states the buffer size, so a larger table is refused instead
// of being copied past the end.
std::int32_t GetSMBIOSDataFromMemorySized(void* buffer, DWORD bufferSize, DWORD* length) {
    return fw::GetSMBIOSDataFromMemory(buffer, bufferSize, length);
}
#endif
