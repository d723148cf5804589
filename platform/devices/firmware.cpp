/*
 * Answers the maker's firmware calls from the machine's devices/firmware.ini rather than from real
 * hardware. Parse turns the file into a Firmware record, Load caches it per file and re-parses
 * when the file's stamp changes, and Answer picks the reply for one call from the register values.
 * CallFirmware wraps Answer and puts the status in AH; the port 0xB2 path and the BEXOD and
 * GRUMETAX device handlers all go through it. Register sets are written back to firmware.ini,
 * which changes the stamp so the next Load sees them. ReadFirmwareItem finds data blocks through a
 * checksummed "$VRX" table in the BIOS area.
 */
#include "platform/devices/firmware.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/atomic_file.h"
#include "platform/base/file_stamp.h"
#include "platform/base/winpath.h"
#include "platform/devices/io.h"
#include "platform/devices/memory.h"
#include "platform/devices/settings.h"

namespace plat::devices {
namespace {

using win::DWORD;

// AH of a refused call: "function not supported", the firmware's answer to what it does not know.
constexpr DWORD kUnsupported = 0x86;
// The FE00 BX that reads a 16-bit word of physical memory at EDX instead of looking in [values].
constexpr DWORD kWordRead = 0x70;
// AH of a register set that could not be kept: the register keeps its old value.
constexpr DWORD kNotStored = 0x85;

// Control codes the two device handlers at the end of the file accept; any other code fails with
// ERROR_INVALID_FUNCTION.
constexpr DWORD kBexodCall = 0x222880;
constexpr DWORD kGrumetaxCall = 0x88002218;
constexpr DWORD kGrumetaxData = 0x8800220C;

// present is false for a machine without firmware.ini or with one that failed to parse, and Answer
// then refuses every call.
struct Firmware {
    bool present = false;
    DWORD openStatus = 0, closeStatus = 0, driverStatus = 0;
    // A count n leaves the first n reads of an FE00 or FF00 call unanswered; the default 0 answers
    // at once.
    std::optional<unsigned> busy = 0;                 // none: an FWA call is never answered
    std::map<std::pair<DWORD, int>, DWORD> refusals;  // (code, BX or -1) -> AH
    std::map<DWORD, std::array<DWORD, 4>> registers;  // FWB register -> ECX, EDX, ESI, EDI
    // Kept so StoreRegister rewrites the key the file already has rather than adding a second
    // spelling of it.
    std::map<DWORD, std::string> registerKeys;        // as firmware.ini spells them
    std::map<DWORD, DWORD> values;                    // FWA BX -> ECX
};

Firmware Parse(const fs::path& file) {
    IniFile ini = IniFile::Load(file);
    Firmware fw;
    fw.present = true;
    // Every setting goes through here, so a value out of range fails the whole load instead of
    // being truncated to a DWORD.
    auto number = [&](std::string_view text, std::string_view where, std::uint64_t max) {
        auto n = ParseNumber(text);
        if (!n || *n > max)
            throw LoadError(file.string() + ": " + std::string(where) +
                            ": expected a number up to " + std::to_string(max));
        return static_cast<DWORD>(*n);
    };
    // One number spelt two ways ("0x111" and "273") is still a key given twice.
    auto once = [&](const auto& map, const auto& at, std::string_view section,
                    const std::string& key) {
        if (map.count(at))
            throw LoadError(file.string() + ": [" + std::string(section) + "] " + key +
                            ": already given");
    };
    for (const auto& [key, value] : ini.Section("firmware")) {
        if (win::EqualsNoCase(key, "open"))
            fw.openStatus = number(value, key, 0xFF);
        else if (win::EqualsNoCase(key, "close"))
            fw.closeStatus = number(value, key, 0xFF);
        else if (win::EqualsNoCase(key, "driver_status"))
            fw.driverStatus = number(value, key, 0xFFFFFFFF);
        else if (win::EqualsNoCase(key, "busy"))
            fw.busy = win::EqualsNoCase(value, "always")
                          ? std::nullopt
                          : std::optional(number(value, key, 1000000));
        else
            throw LoadError(file.string() + ": [firmware] " + key + ": unknown setting");
    }
    // Keys are "code" or "code:bx"; a bare code is stored with BX -1 and refuses the call for
    // every BX.
    for (const auto& [key, value] : ini.Section("refuse")) {
        std::size_t colon = key.find(':');
        DWORD code = number(key.substr(0, colon), key, 0xFFFF);
        int bx = colon == std::string::npos
                     ? -1
                     : static_cast<int>(number(key.substr(colon + 1), key, 0xFFFF));
        DWORD ah = number(value, key, 0xFF);
        // AH 0 is the success status, so it could not mark a refusal.
        if (ah == 0) throw LoadError(file.string() + ": [refuse] " + key + ": a refusal is not 0");
        once(fw.refusals, std::pair{code, bx}, "refuse", key);
        fw.refusals[{code, bx}] = ah;
    }
    // Up to four comma-separated words for ECX, EDX, ESI, EDI; any not given stay 0, so "0x10,
    // 0x20" gives {0x10, 0x20, 0, 0}.
    for (const auto& [key, value] : ini.Section("registers")) {
        DWORD reg = number(key, key, 0xFFFF);
        once(fw.registers, reg, "registers", key);
        std::array<DWORD, 4> words{};
        std::size_t count = 0, from = 0;
        while (from <= value.size()) {
            std::size_t comma = value.find(',', from);
            if (comma == std::string::npos) comma = value.size();
            if (count == words.size())
                throw LoadError(file.string() + ": [registers] " + key + ": at most four values");
            words[count++] = number(value.substr(from, comma - from), key, 0xFFFFFFFF);
            from = comma + 1;
        }
        fw.registers[reg] = words;
        fw.registerKeys[reg] = key;
    }
    for (const auto& [key, value] : ini.Section("values")) {
        DWORD bx = number(key, key, 0xFFFF);
        once(fw.values, bx, "values", key);
        fw.values[bx] = number(value, key, 0xFFFFFFFF);
    }
    return fw;
}

// gMutex guards gCache, which is keyed by the firmware file's path and holds at most one parse per
// file.
std::mutex gMutex;
struct Cached {
    FileStamp stamp;
    bool loaded = false;
    std::optional<Firmware> firmware;  // none: refused
};
std::map<std::string, Cached> gCache;

fs::path FirmwareFile(const Machine& machine) {
    return machine.DataPath("devices/firmware.ini");
}

// The machine's firmware, parsed again when firmware.ini changed; a machine without the file has
// a firmware that knows none of the maker's functions.
Firmware Load(const Machine& machine) {
    fs::path file = FirmwareFile(machine);
    FileStamp stamp = FileStamp::Of(file);
    std::lock_guard lock(gMutex);
    Cached& cached = gCache[file.string()];
    // Parsing happens once per stamp; an unchanged file that failed stays refused without
    // reporting its error again.
    if (!cached.loaded || !(cached.stamp == stamp)) {
        cached = Cached{stamp, true, std::nullopt};
        if (!stamp.exists) {
            cached.firmware = Firmware{};
        } else {
            try {
                cached.firmware = Parse(file);
            } catch (const LoadError& e) {
                ReportOnce(e.what());
            }
        }
    }
    // A refused file gives a default Firmware, whose present flag is false.
    return cached.firmware.value_or(Firmware{});
}

// A register set by the firmware lasts: it is written back to firmware.ini.
bool StoreRegister(const Machine& machine, const Firmware& fw, DWORD reg, DWORD cx) {
    fs::path file = FirmwareFile(machine);
    IniFile ini = IniFile::Load(file);
    // Only the low 16 bits of the first word change: 0x12345678 set with CX 0xABCD becomes
    // 0x1234ABCD.
    auto words = fw.registers.at(reg);
    words[0] = (words[0] & 0xFFFF0000u) | (cx & 0xFFFF);
    char text[64];
    std::snprintf(text, sizeof text, "0x%X, 0x%X, 0x%X, 0x%X", words[0], words[1], words[2],
                  words[3]);
    // Returns false when the key cannot be set or the file cannot be written, which CallFirmware
    // reports as AH 0x85.
    return ini.Set("registers", fw.registerKeys.at(reg), text) &&
           WriteFileAtomically(file, ini.Text());
}

// Returns the AH status: 0 for success, otherwise a refusal or error code. A failed call leaves
// the registers untouched.
DWORD Answer(const Machine& machine, const Firmware& fw, FirmwareRegisters& r) {
    DWORD code = r.eax & 0xFFFF, bx = r.ebx & 0xFFFF;
    if (!fw.present) return kUnsupported;
    // An exact (code, BX) refusal is checked before the refusal for every BX of the code.
    for (auto key : {std::pair<DWORD, int>{code, static_cast<int>(bx)}, {code, -1}}) {
        if (auto it = fw.refusals.find(key); it != fw.refusals.end()) return it->second;
    }
    switch (code) {
        case 0xF100:
            return fw.openStatus;
        case 0xF200:
            return fw.closeStatus;
        case 0xF300: {
            auto it = fw.registers.find(bx);
            if (it == fw.registers.end()) return kUnsupported;
            r.ecx = it->second[0];
            r.edx = it->second[1];
            r.esi = it->second[2];
            r.edi = it->second[3];
            return 0;
        }
        case 0xF400:
            if (!fw.registers.count(bx)) return kUnsupported;
            return StoreRegister(machine, fw, bx, r.ecx) ? 0 : kNotStored;
        case 0xFE00: {
            if (bx == kWordRead) {
                std::array<std::uint8_t, 2> word{};
                if (!ReadPhysicalMemory(machine, r.edx, word)) return kUnsupported;
                r.ecx = static_cast<DWORD>(word[0] | word[1] << 8);
                return 0;
            }
            auto it = fw.values.find(bx);
            if (it == fw.values.end()) return kUnsupported;
            r.ecx = it->second;
            return 0;
        }
        default:
            return kUnsupported;
    }
}

// No bounds check: callers first make sure the span holds at+4 bytes. The byte order is the
// host's.
DWORD Dword(std::span<const std::uint8_t> bytes, std::size_t at) {
    DWORD v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
void PutDword(std::span<std::uint8_t> bytes, std::size_t at, DWORD v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

// The 24-byte register block both devices use: EAX, EBX, ECX, EDX, ESI, EDI, four bytes each.
void ToBytes(const FirmwareRegisters& r, std::span<std::uint8_t> out) {
    const DWORD words[] = {r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi};
    std::memcpy(out.data(), words, sizeof words);
}
FirmwareRegisters FromBytes(std::span<const std::uint8_t> in) {
    return {Dword(in, 0), Dword(in, 4), Dword(in, 8), Dword(in, 12), Dword(in, 16), Dword(in, 20)};
}

// The address of the firmware's "$VRX" table in the BIOS area, as the firmware itself knows it.
std::optional<std::uint32_t> FindTable(const Machine& machine, std::vector<std::uint8_t>& table) {
    // Scans 0xE0000-0xFFFFF on 16-byte boundaries.
    std::vector<std::uint8_t> area(0x20000);
    if (!ReadPhysicalMemory(machine, 0xE0000, area)) return std::nullopt;
    for (std::uint32_t at = 0; at + 8 <= area.size(); at += 16) {
        if (std::memcmp(area.data() + at, "$VRX", 4) != 0) continue;
        std::uint32_t length = area[at + 4] | area[at + 5] << 8;
        // The length sits at bytes 4-5 and counts bytes; it must be a whole number of 8-byte
        // entries and lie inside the area.
        if (length % 8 || at + length > area.size()) continue;
        // The table's 16-bit little-endian words must add up to 0 modulo 65536, or the match is
        // skipped.
        std::uint16_t sum = 0;
        for (std::uint32_t i = 0; i < length; i += 2)
            sum = static_cast<std::uint16_t>(sum + (area[at + i] | area[at + i + 1] << 8));
        if (sum != 0) continue;
        table.assign(area.begin() + at, area.begin() + at + length);
        return 0xE0000 + at;
    }
    return std::nullopt;
}

}  // namespace

bool CallFirmware(const Machine& machine, FirmwareRegisters& registers) {
    Firmware fw = Load(machine);
    DWORD status = Answer(machine, fw, registers);
    // Only AH is replaced: EAX 0x0000F300 refused with 0x86 becomes 0x00008600. The result is the
    // carry flag, set on any nonzero status.
    registers.eax = (registers.eax & 0xFFFF00FFu) | (status & 0xFF) << 8;
    return status != 0;
}

DWORD FirmwareDriverStatus(const Machine& machine) {
    return Load(machine).driverStatus;
}

bool ReadFirmwareItem(const Machine& machine, int itemType, std::int64_t offset, std::uint8_t* out,
                      std::uint32_t size) {
    std::vector<std::uint8_t> table;
    if (!FindTable(machine, table)) return false;
    std::optional<std::uint32_t> address;
    // Entries start after the 8-byte header: item type in bytes 0-1, address in bytes 4-7. When a
    // type repeats, the last entry wins.
    for (std::size_t at = 8; at + 8 <= table.size(); at += 8) {
        if ((table[at] | table[at + 1] << 8) == itemType)
            address = static_cast<std::uint32_t>(Dword(table, at + 4));
    }
    if (!address) return false;
    // The offset is signed so that function 256's offset-1 can reach the byte before the block; a
    // negative sum fails.
    std::int64_t at = std::int64_t{*address} + offset;
    return at >= 0 &&
           ReadPhysicalMemory(machine, static_cast<std::uint64_t>(at), std::span(out, size));
}

bool ReadPortByte(std::uint16_t port, PortRegisters& r) {
    MachinePtr m = ThisMachine();
    // Port reads are handled only for Windows 9x machines; elsewhere the caller gets false.
    if (!m || m->OsIdentity().platformId != win::VER_PLATFORM_WIN32_WINDOWS) return false;
    if (port != 0xB2) {
        // Ports other than 0xB2 read as 0xFF in AL.
        r.registers.eax |= 0xFF;
        return true;
    }
    Firmware fw = Load(*m);
    DWORD code = r.registers.eax & 0xFFFF;
    // A busy firmware leaves an FWA call unanswered for a number of reads.
    thread_local unsigned unanswered = 0;
    // With busy 2, the first two reads return without calling the firmware and the third answers.
    // busy "always" (no count) never answers.
    if ((code == 0xFE00 || code == 0xFF00) && fw.present && (!fw.busy || unanswered < *fw.busy)) {
        ++unanswered;
        return true;
    }
    // The count is per thread and restarts once a call is answered.
    unanswered = 0;
    r.carry = CallFirmware(*m, r.registers);
    return true;
}

// \\.\BEXOD: the six registers in, the firmware's reply out.
IoReply BexodIo(const IoRequest& q) {
    if (q.code != kBexodCall) return IoFailure(win::ERROR_INVALID_FUNCTION);
    if (q.in.size() < 24 || q.out.size() < 24) return IoFailure(win::ERROR_INSUFFICIENT_BUFFER);
    FirmwareRegisters r = FromBytes(q.in);
    // The carry result is dropped: the caller reads the status from AH of the returned EAX.
    CallFirmware(q.machine, r);
    ToBytes(r, q.out);
    return IoReply{win::ERROR_SUCCESS, 24};
}

// \\.\GRUMETAX: firmware calls with the driver's status word after the reply, and data requests
// for the firmware's blocks. A data request's bytes follow its 24-byte block in the output
// instead of going to the address the block names.
IoReply GrumetaxIo(const IoRequest& q) {
    // Read before either request, so both the call reply and the data result carry it.
    DWORD status = FirmwareDriverStatus(q.machine);
    if (q.code == kGrumetaxCall) {
        if (q.in.size() < 28 || q.out.size() < 28) return IoFailure(win::ERROR_INSUFFICIENT_BUFFER);
        FirmwareRegisters r = FromBytes(q.in);
        CallFirmware(q.machine, r);
        ToBytes(r, q.out);
        PutDword(q.out, 24, status);
        return IoReply{win::ERROR_SUCCESS, 28};
    }
    if (q.code != kGrumetaxData) return IoFailure(win::ERROR_INVALID_FUNCTION);
    if (q.in.size() < 24 || q.out.size() < 24) return IoFailure(win::ERROR_INSUFFICIENT_BUFFER);
    // The input block holds the function at byte 0, the offset at 4 and the byte count at 12.
    DWORD function = Dword(q.in, 0), offset = Dword(q.in, 4), count = Dword(q.in, 12);
    // The output size was checked to be at least 24, so the subtraction cannot wrap.
    if (count > q.out.size() - 24) return IoFailure(win::ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(q.out.data(), q.in.data(), 24);
    int item = function == 256 ? 1 : static_cast<int>(function);
    // Function 256 reads the byte before the first battery block: which packs are present.
    std::int64_t from = function == 256 ? std::int64_t{offset} - 1 : offset;
    // Only functions 1-3 and 256 read data; any other function gets result 1 and no data bytes.
    bool read = (function >= 1 && function <= 3) || function == 256;
    if (read && status == 0)
        read = ReadFirmwareItem(q.machine, item, from, q.out.data() + 24, count);
    // The result word at byte 20 holds the driver status when it is nonzero, else 0 for a read and
    // 1 for a failure. A nonzero driver status also stops the read.
    PutDword(q.out, 20, status != 0 ? status : read ? 0 : 1);
    return IoReply{win::ERROR_SUCCESS, 24 + (read && status == 0 ? count : 0)};
}

}  // namespace plat::devices
