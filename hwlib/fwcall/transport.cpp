/*
 * Carries a six-register block to the firmware and its reply back by one of three routes, chosen
 * from the platform kind that Attach fixes: the BEXOD driver, the GRUMETAX driver on NT 4, or
 * reads of port 0xB2. Codes 0xF000-0xF500 are bracketed by an open and a close call on the same
 * route; 0xFE00 and 0xFF00 go alone and, on the port, are re-read while busy. FwcallGetSet opens
 * the driver per call, FwcallGetSetVRX takes the caller's handles, and Call picks between them.
 * Before Attach runs, known codes fail with kFwcallUnknownOs.
 */
#include "hwlib/fwcall/transport.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "hwlib/fwcall/edition.h"
#include "platform/devices/firmware.h"
#include "platform/devices/io.h"

namespace kal::fwcall {
namespace {

using namespace win;

constexpr DWORD kBexodCall = 0x222880;
constexpr DWORD kGrumetaxCall = 0x88002218;
constexpr DWORD kGrumetaxData = 0x8800220C;
constexpr std::uint16_t kFirmwarePort = 0xB2;
// A firmware that stays busy this many reads is taken as not answering.
constexpr unsigned kMaxBusyReads = 100000;

// Written only by Attach and read by Run and FwcallGetSet, so both see Unknown before attachment.
FwcallOsKind gOsKind = FwcallOsKind::Unknown;

enum class CodeKind { Unknown, Bracketed, Single };

// Matches the whole EAX, so a code with bits above the low word, such as 0x1F300, is Unknown even
// though its low word is known.
CodeKind Classify(DWORD eax) {
    switch (eax) {
        case 0xF000:
        case 0xF100:
        case 0xF200:
        case 0xF300:
        case 0xF400:
        case 0xF500:
            return CodeKind::Bracketed;
        case 0xFE00:
        case 0xFF00:
            return CodeKind::Single;
        default:
            return CodeKind::Unknown;
    }
}

// The firmware's status byte: EAX 0x8100 gives 0x81. ThroughDriver takes any nonzero value as a
// refusal.
DWORD Ah(const FwcallRegisters& r) {
    return (r.EAX >> 8) & 0xFF;
}

constexpr FwcallRegisters kOpenCall{0xF100, 0, 0, 0, 0, 0};
constexpr FwcallRegisters kCloseCall{0xF200, 0, 0, 0, 0, 0};

// One block to the firmware-access driver; false when the platform gave no reply, `out` then
// holding what it held.
bool SendToDriver(HANDLE driver, const FwcallRegisters& in, FwcallRegisters& out) {
    // Copied into a local because DeviceIoControl's input pointer is not const; a reply shorter
    // than the whole block counts as none.
    FwcallRegisters request = in;
    DWORD bytes = 0;
    return DeviceIoControl(driver, kBexodCall, &request, sizeof request, &out, sizeof out, &bytes,
                           nullptr) &&
           bytes == sizeof out;
}

// A request without a reply counts as refused: the output block would not be the firmware's.
FwcallResult ThroughDriver(HANDLE driver, CodeKind kind, const FwcallRegisters& in,
                           FwcallRegisters& out) {
    bool bracketed = kind == CodeKind::Bracketed;
    if (bracketed) {
        // If the open gets no reply the call and the close are never sent; a refused open leaves
        // its own reply in `out`.
        if (!SendToDriver(driver, kOpenCall, out)) return kFwcallCallRefused;
        if (Ah(out) != 0) return kFwcallOpenRefused;
    }
    // A refusal here is only noted, so the close below still goes out and the firmware is not left
    // open.
    bool replied = SendToDriver(driver, in, out);
    bool refused = !replied || Ah(out) != 0;
    if (bracketed) {
        // The close replies into a scratch block so `out` keeps the call's registers. A failed
        // close outranks the call's result: a done call with a refused close returns
        // kFwcallCloseRefused with its reply in `out`.
        FwcallRegisters scratch{};
        if (!SendToDriver(driver, kCloseCall, scratch)) return kFwcallCallRefused;
        if (Ah(scratch) != 0) return kFwcallCloseRefused;
    }
    return refused ? kFwcallCallRefused : kFwcallDone;
}

FwcallResult ThroughNtDriver(const FwcallRegisters& in, FwcallRegisters& out, DWORD* driverStatus) {
    HANDLE device = OpenGrumetax(GENERIC_READ | GENERIC_WRITE);
    if (device == INVALID_HANDLE_VALUE) return kFwcallOpenRefused;
    // Seven DWORDs, 28 bytes: the six registers in order, then a word that comes back holding the
    // driver's status.
    std::array<DWORD, 7> request{in.EAX, in.EBX, in.ECX, in.EDX, in.ESI, in.EDI, 0}, reply{};
    DWORD bytes = 0;
    bool replied = DeviceIoControl(device, kGrumetaxCall, request.data(), 28, reply.data(), 28,
                                   &bytes, nullptr) &&
                   bytes == 28;
    // Closed before the reply is judged, so once the open succeeded every return follows the
    // close.
    CloseHandle(device);
    if (!replied) return kFwcallCallRefused;
    // Registers are copied out even when the status word is nonzero, so the caller gets the
    // firmware's reply along with kFwcallCallRefused; driverStatus is written only in that case.
    out = FwcallRegisters{reply[0], reply[1], reply[2], reply[3], reply[4], reply[5]};
    if (reply[6] != 0) {
        if (driverStatus) *driverStatus = reply[6];
        return kFwcallCallRefused;
    }
    return kFwcallDone;
}

plat::devices::FirmwareRegisters ToPort(const FwcallRegisters& r) {
    return {r.EAX, r.EBX, r.ECX, r.EDX, r.ESI, r.EDI};
}
FwcallRegisters FromPort(const plat::devices::FirmwareRegisters& r) {
    return {r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi};
}

FwcallResult ThroughPort(CodeKind kind, const FwcallRegisters& in, FwcallRegisters& out) {
    plat::devices::PortRegisters cpu;
    // Each read of port 0xB2 hands `cpu` to the platform and takes back the registers and the
    // carry flag it leaves.
    auto read = [&] { return plat::devices::ReadPortByte(kFirmwarePort, cpu); };
    if (kind == CodeKind::Bracketed) {
        // The open sends EAX 0xF100 with whatever else `cpu` holds; its reply is not kept, since
        // the next step replaces the whole state with the request.
        cpu.registers.eax = 0xF100;
        if (!read()) return kFwcallCallRefused;
        cpu = {ToPort(in), false};
        if (!read()) return kFwcallCallRefused;
        // A carry set after the request marks a refusal; the registers are taken before the close
        // so that its reply cannot overwrite them.
        bool failed = cpu.carry;
        out = FromPort(cpu.registers);
        // Keeps the high half of the reply's EAX and sets only the low word to the close code.
        cpu.registers.eax = (cpu.registers.eax & 0xFFFF0000u) | 0xF200;
        if (!read()) return kFwcallCallRefused;
        return failed ? kFwcallCallRefused : kFwcallDone;
    }
    cpu = {ToPort(in), false};
    if (!read()) return kFwcallCallRefused;
    // AH above 0x90 means busy, and the port is read again until AH is 0x90 or less. `reads`
    // counts the first read too, so at most kMaxBusyReads reads happen before giving up with the
    // last registers in `out`.
    for (unsigned reads = 1; ((cpu.registers.eax >> 8) & 0xFF) > 0x90; ++reads) {
        if (reads == kMaxBusyReads || !read()) {
            out = FromPort(cpu.registers);
            return kFwcallCallRefused;
        }
    }
    out = FromPort(cpu.registers);
    return kFwcallDone;
}

bool SystemDirectory(std::string& dir) {
    char buffer[260];
    UINT n = GetSystemDirectory(buffer, sizeof buffer);
    // GetSystemDirectory returns 0 on failure and the needed size when the buffer is too small, so
    // both give false rather than a cut path.
    if (n == 0 || n >= sizeof buffer) return false;
    dir.assign(buffer, n);
    return true;
}

HANDLE OpenForReading(const std::string& path) {
    // OPEN_EXISTING makes a missing file fail with INVALID_HANDLE_VALUE instead of being created.
    return CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The steps shared by both call routines; `driver` may be INVALID_HANDLE_VALUE and `acpiPresent`
// is asked only when it is.
template <typename AcpiPresent>
FwcallResult Run(const FwcallRegisters& in, FwcallRegisters& out, DWORD* driverStatus,
                 HANDLE driver, AcpiPresent acpiPresent) {
    // Unknown codes fail before any route is tried, whatever the platform.
    CodeKind kind = Classify(in.EAX);
    if (kind == CodeKind::Unknown) return kFwcallUnknownCode;
    switch (gOsKind) {
        case FwcallOsKind::Win98Me:
        case FwcallOsKind::Win2000:
            // A driver handle is used on both platforms when there is one. Without one, Windows
            // 2000 gets kFwcallNoDriver, and 98/Me falls back to the port only when acpiPresent
            // reports no ACPI driver.
            if (driver != INVALID_HANDLE_VALUE) return ThroughDriver(driver, kind, in, out);
            if (acpiPresent() || gOsKind != FwcallOsKind::Win98Me) return kFwcallNoDriver;
            return ThroughPort(kind, in, out);
        case FwcallOsKind::NT4:
            return ThroughNtDriver(in, out, driverStatus);
        case FwcallOsKind::Win95:
            return ThroughPort(kind, in, out);
        case FwcallOsKind::Unknown:
            break;
    }
    return kFwcallUnknownOs;
}

}  // namespace

FwcallOsKind OsKindOf(DWORD packedVersion) {
    // GetVersion packs the build in the high word and the minor version in byte 1. A high word
    // above 40000 (0xC000 is 49152) is the 9x line, where a minor below 10 means 95. Otherwise
    // builds up to 1381 are NT 4, from 1515 on are 2000, and 1382-1514 stay Unknown.
    DWORD high = packedVersion >> 16, minor = (packedVersion >> 8) & 0xFF;
    if (high > 40000) return minor < 10 ? FwcallOsKind::Win95 : FwcallOsKind::Win98Me;
    if (high <= 1381) return FwcallOsKind::NT4;
    if (high >= 1515) return FwcallOsKind::Win2000;
    return FwcallOsKind::Unknown;
}

void Attach() {
    // Must run before any call; the kind is read once and not refreshed.
    gOsKind = OsKindOf(GetVersion());
}
FwcallOsKind OsKind() {
    return gOsKind;
}

FwcallResult FwcallGetSet(const FwcallRegisters& in, FwcallRegisters& out, DWORD* driverStatus) {
    // The code is checked before the driver is opened so that an unknown code opens nothing; Run
    // checks it again.
    if (Classify(in.EAX) == CodeKind::Unknown) return kFwcallUnknownCode;
    bool usesDriver = gOsKind == FwcallOsKind::Win98Me || gOsKind == FwcallOsKind::Win2000;
    // Only 98/Me and 2000 open BEXOD. When that open fails, HasACPIDriverFile decides between the
    // port and kFwcallNoDriver.
    HANDLE driver = usesDriver ? OpenKalDriver() : INVALID_HANDLE_VALUE;
    FwcallResult result = Run(in, out, driverStatus, driver, HasACPIDriverFile);
    if (driver != INVALID_HANDLE_VALUE) CloseHandle(driver);
    return result;
}

FwcallResult FwcallGetSetVRX(const FwcallRegisters& in, FwcallRegisters& out, DWORD* driverStatus,
                             HANDLE driver, HANDLE acpiProbe) {
    // Neither handle is opened or closed here; whether the probe handle is valid is all that
    // stands for an ACPI driver.
    return Run(in, out, driverStatus, driver,
               [acpiProbe] { return acpiProbe != INVALID_HANDLE_VALUE; });
}

FwcallResult Call(const FwcallRegisters& in, FwcallRegisters& out, const Handles* handles) {
    // The driver status goes to a local and is dropped, so Call's callers see only the result.
    DWORD status = 0;
    return handles ? FwcallGetSetVRX(in, out, &status, handles->driver, handles->acpiProbe)
                   : FwcallGetSet(in, out, &status);
}

HANDLE OpenKalDriver() {
    return OpenForReading("\\\\.\\BEXOD");
}

HANDLE OpenACPISystemDriver() {
    std::string dir;
    // Without the system directory there is nothing to probe: no handle, so no ACPI driver.
    if (!SystemDirectory(dir)) return INVALID_HANDLE_VALUE;
    // kEdition.acpiProbe is the path tail this build probes, so the two builds look for the ACPI
    // driver at different files.
    return OpenForReading(dir + kEdition.acpiProbe);
}

bool HasACPIDriverFile() {
    std::string dir;
    if (!SystemDirectory(dir)) return true;  // unknown: never risk the port
    HANDLE file = OpenForReading(dir + "\\acpi.sys");
    if (file == INVALID_HANDLE_VALUE) {
        // Only a missing file or path counts as absent; any other open error, such as access
        // denied, counts as present, so the port is not used.
        DWORD error = GetLastError();
        return error != static_cast<DWORD>(ERROR_FILE_NOT_FOUND) &&
               error != static_cast<DWORD>(ERROR_PATH_NOT_FOUND);
    }
    CloseHandle(file);
    return true;
}

HANDLE OpenGrumetax(DWORD access) {
    return CreateFile("\\\\.\\GRUMETAX", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
}

bool GrumetaxData(HANDLE device, DWORD function, DWORD offset, DWORD count, std::uint8_t* data,
                  DWORD& status) {
    // The platform carries the block's bytes after the request instead of at an address in it.
    std::vector<std::uint8_t> block(24 + count);
    // A header of six DWORDs, 24 bytes: function, offset, a 0, count, then two zeros; the driver's
    // status comes back in the sixth, at byte 20.
    const DWORD request[6] = {function, offset, 0, count, 0, 0};
    std::memcpy(block.data(), request, sizeof request);
    std::memcpy(block.data() + 24, data, count);
    DWORD bytes = 0;
    // Only the 24-byte header goes in, but the whole block is the output buffer. For function 2,
    // offset 57 and count 4 the block is 28 bytes, with the status at 20-23 and the data at 24-27.
    if (!DeviceIoControl(device, kGrumetaxData, block.data(), 24, block.data(),
                         static_cast<DWORD>(block.size()), &bytes, nullptr) ||
        bytes < 24)
        return false;
    std::memcpy(&status, block.data() + 20, 4);
    // A nonzero status returns true without copying, leaving `data` as it was; with a zero status
    // the full block must come back before anything is copied.
    if (status != 0) return true;
    if (bytes != block.size()) return false;
    std::memcpy(data, block.data() + 24, count);
    return true;
}

}  // namespace kal::fwcall
