// Test machines with the maker's firmware: an address table and blocks in physical memory, the
// firmware's registers, and the libraries attached on them as loading them there would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "hwlib/fwcall/kal_fwcall.h"
#include "platform/testing/scratch.h"

namespace kal::fwcall::testing {

// A "$VRX" table of (item type, address) entries, its 16-bit word sum made 0 in the unread
// header word; `sumFix` spoils it.
std::string VrxTable(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& entries,
                     std::uint16_t sumFix = 0, std::uint16_t length = 0);

// Writes `bytes` at `address` of the machine's physical memory.
void WriteMemory(plat::testing::ScratchNetwork& net, const plat::MachinePtr& m,
                 std::uint32_t address, std::string_view bytes);

// An empty file below the machine's system directory.
void WriteSystemFile(plat::testing::ScratchNetwork& net, const plat::MachinePtr& m,
                     std::string_view relative);

// A machine of the given Windows version with the product key, its system directory, and the
// firmware-access device its version uses (BEXOD, GRUMETAX on NT 4, none on 95).
plat::MachinePtr FirmwareMachine(plat::testing::ScratchNetwork& net, std::string_view name,
                                 std::string_view os, std::string_view firmwareIni = "");

// Runs both libraries' entry routines on the current machine.
void AttachLibraries();
// An export of a library of the build folder.
void* Entry(const char* library, const char* name);
// KALFwcall's export of the same routine as a KALQmFwcall export `Qm`.
template <auto& Qm>
auto* Plain(const char* name) {
    return reinterpret_cast<std::remove_reference_t<decltype(Qm)>*>(Entry("libKALFwcall.so", name));
}

inline constexpr const char* kVrxKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\Kalvorn Orvanel\\3.10\\VRX";
inline constexpr const char* kPlainKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Intel\\CIMgr\\VRXDATA";

// A REG_DWORD value, or -1 when it is missing.
long long RegistryDword(const char* key, const char* value);
void SetRegistryDword(plat::testing::ScratchNetwork& net, const plat::MachinePtr& m,
                      const char* key, const char* value, std::uint32_t data);

}  // namespace kal::fwcall::testing
