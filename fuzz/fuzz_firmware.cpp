// The maker's simulated firmware from devices/firmware.ini and the physical memory of memory/,
// packed as one input. Every function is called through the firmware, \\.\BEXOD, \\.\GRUMETAX
// and \\.\readmem: a register set reads back as set, a word read is the memory's word, and a
// reply stays inside its output block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/machine_files.h"
#include "platform/devices/devices.h"
#include "platform/devices/firmware.h"
#include "platform/devices/io.h"
#include "platform/devices/memory.h"
#include "platform/devices/settings.h"

using namespace win;
namespace dev = plat::devices;

using kal::fuzz::Check;
using kal::fuzz::CheckEnded;

namespace {

constexpr DWORD kBexodCall = 0x222880;
constexpr DWORD kGrumetaxData = 0x8800220C;
constexpr DWORD kReadMemory = 0xB000EC00;
// Cap on the keys taken from one section, so an input with many keys still makes few calls.
constexpr std::size_t kMaxKeys = 8;

DWORD Status(const dev::FirmwareRegisters& r) {
    // The status is the second byte of eax: eax 0x1234 gives 0x12; the callers below go on only
    // when it is 0.
    return (r.eax >> 8) & 0xFF;
}

dev::FirmwareRegisters Call(const plat::Machine& m, DWORD eax, DWORD ebx, DWORD ecx = 0,
                            DWORD edx = 0) {
    dev::FirmwareRegisters r{eax, ebx, ecx, edx, 0, 0};
    // Every call requires CallFirmware's result to agree with a nonzero status.
    Check(dev::CallFirmware(m, r) == (Status(r) != 0));
    return r;
}

// The numbers of a section's keys (registers or values), as the firmware may know them.
std::set<DWORD> Keys(const std::optional<plat::IniFile>& ini, const char* section) {
    std::set<DWORD> keys;
    if (!ini) return keys;
    for (const auto& [key, value] : ini->Section(section)) {
        auto n = dev::ParseNumber(key);
        // Keys that don't parse or exceed 0xFFFF are dropped; a repeated number doesn't count
        // twice toward the cap.
        if (n && *n <= 0xFFFF && keys.size() < kMaxKeys) keys.insert(static_cast<DWORD>(*n));
    }
    return keys;
}

void Registers(const plat::Machine& m, const std::set<DWORD>& registers) {
    for (DWORD reg : registers) {
        auto before = Call(m, 0xF300, reg);
        if (Status(before) != 0) continue;
        // The complement of the low 16 bits always differs from the value read, so the write must
        // show: 0x1234 gives 0xEDCB.
        DWORD cx = ~before.ecx & 0xFFFF;
        if (Status(Call(m, 0xF400, reg, cx)) != 0) continue;
        auto after = Call(m, 0xF300, reg);
        Check(Status(after) == 0 && (after.ecx & 0xFFFF) == cx);
        Check(after.edx == before.edx && after.esi == before.esi && after.edi == before.edi);
    }
}

// Word reads where regions begin and end, and at the end of the memory.
void Words(const plat::Machine& m, const std::vector<kal::fuzz::PackedFile>& files) {
    std::uint64_t size = dev::PhysicalMemorySize(m);
    // Fixed probes at 0, 0xF5A20, the last two bytes, just past the end and the top of 32 bits; a
    // word read at size - 1 straddles the end.
    std::vector<std::uint64_t> addresses = {0, 0xF5A20, size - 2, size - 1, size, 0xFFFFFFFF};
    constexpr std::string_view kFolder = "memory/";
    for (const auto& f : files) {
        if (!f.path.starts_with(kFolder)) continue;
        std::string stem = f.path.substr(kFolder.size());
        // A file memory/F0000.bin gives start 0xF0000; with 0x10000 bytes the probes are 0xEFFFF,
        // 0xF0000 and 0xFFFFF.
        if (auto start = dev::ParseNumber("0x" + stem.substr(0, stem.find('.'))))
            addresses.insert(addresses.end(), {*start - 1, *start, *start + f.bytes.size() - 1});
    }
    for (std::uint64_t address : addresses) {
        // A [refuse] line may refuse the read; a word given is the memory's.
        auto r = Call(m, 0xFE00, 0x70, 0, static_cast<DWORD>(address));
        if (Status(r) != 0) continue;
        std::array<std::uint8_t, 2> word{};
        Check(dev::ReadPhysicalMemory(m, static_cast<DWORD>(address), word));
        // The reply's low 16 bits must equal the two bytes read directly, first byte low: bytes
        // 0x34, 0x12 make 0x1234.
        Check((r.ecx & 0xFFFF) == static_cast<DWORD>(word[0] | word[1] << 8));
    }
}

void Io(HANDLE h, DWORD code, const std::vector<BYTE>& in, DWORD outSize) {
    // Copies the input so the call gets a writable buffer; the count is preset so a successful
    // call that leaves it unwritten fails the check.
    std::vector<BYTE> input = in, out(outSize);
    DWORD returned = 0xFFFFFFFF;
    if (DeviceIoControl(h, code, input.data(), static_cast<DWORD>(input.size()), out.data(),
                        outSize, &returned, nullptr))
        Check(returned <= outSize);
}

std::vector<BYTE> Dwords(std::initializer_list<DWORD> words) {
    std::vector<BYTE> bytes(words.size() * 4);
    // Host-order bytes, four per value: {1, 2} gives 8 bytes.
    std::memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}

void Devices() {
    HANDLE bexod = CreateFile("\\\\.\\BEXOD", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    HANDLE grumetax = CreateFile("\\\\.\\GRUMETAX", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    HANDLE readmem =
        CreateFile("\\\\.\\readmem", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // All three must open; GRUMETAX is declared present once, on the first input.
    Check(bexod != INVALID_HANDLE_VALUE && grumetax != INVALID_HANDLE_VALUE &&
          readmem != INVALID_HANDLE_VALUE);
    Io(bexod, kBexodCall, Dwords({0xF300, 0x111, 0, 0, 0, 0}), 24);
    for (DWORD function : {1u, 2u, 3u, 256u}) {
        for (DWORD count : {0u, 90u}) {
            // Offsets 0 and 0xFFFFFFFF with counts 0 and 90; the output block is 24 bytes plus the
            // count, 114 for 90.
            for (DWORD offset : {0u, 0xFFFFFFFFu})
                Io(grumetax, kGrumetaxData, Dwords({function, offset, 0, count, 0, 0}), 24 + count);
        }
    }
    for (DWORD address : {0u, 0xF5A20u, 0xFFFFFu, 0x100000u, 0xFFFFFFFFu}) {
        for (DWORD size : {0u, 1u, 16u}) Io(readmem, kReadMemory, Dwords({address, size}), size);
    }
    CloseHandle(bexod);
    CloseHandle(grumetax);
    CloseHandle(readmem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kal::fuzz::FuzzMachine machine("NB", "NB-SALES01");
    // The comma expression sets GRUMETAX only once, since a static local is initialised once.
    static bool declared = (machine.Get()->SetSetting("devices", "GRUMETAX", "present"), true);
    (void)declared;
    auto files = kal::fuzz::Unpack(kal::fuzz::Text(data, size));
    // Each input replaces only devices/firmware.ini and the memory folder.
    machine.Replace({"devices/firmware.ini", "memory"}, files);
    const plat::Machine& m = *machine.Get();

    std::optional<plat::IniFile> ini;
    // The last firmware.ini that parses wins; one that throws LoadError leaves ini as it was,
    // possibly empty, and then Keys gives none.
    for (const auto& f : files) {
        if (f.path != "devices/firmware.ini") continue;
        try {
            ini = plat::IniFile::Parse(f.bytes, "firmware.ini");
        } catch (const plat::LoadError&) {
        }
    }
    // Three functions with ebx 0, checked only by Call's status rule.
    for (DWORD code : {0xF100u, 0xF200u, 0xFF00u}) Call(m, code, 0);
    for (DWORD bx : Keys(ini, "values")) Call(m, 0xFE00, bx);
    Registers(m, Keys(ini, "registers"));
    Words(m, files);
    for (int item = 0; item < 6; ++item) {
        for (std::uint32_t length : {0u, 90u}) {
            std::vector<std::uint8_t> out(length);
            // Items 0 to 5 into 0 and 90 bytes, item 1 with -1 as its second argument; results are
            // dropped, so only a fault or a failed check ends the run.
            dev::ReadFirmwareItem(m, item, item == 1 ? -1 : 0, out.data(), length);
        }
    }
    Devices();
    return 0;
}
