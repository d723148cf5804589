/*
 * Fills MEMORYSTATUS from the current machine's physical memory size, clamped to 32 bits, with no
 * machine counting as 0 bytes.
 */
#include "platform/system/memory_status.h"

#include <algorithm>
#include <cstdint>

#include "platform/devices/memory.h"
#include "platform/machine/machine.h"

namespace win {

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status) return;
    plat::MachinePtr m = plat::ThisMachine();
    std::uint64_t bytes = m ? plat::devices::PhysicalMemorySize(*m) : 0;
    // Sizes above 4 GB saturate, so 6 GB reports 0xFFFFFFFF.
    auto physical = static_cast<DWORD>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu));
    // A fixed size reported as both total and available virtual space; dwMemoryLoad stays 0.
    constexpr DWORD kAddressSpace = 0x7FFE0000;
    *status =
        MEMORYSTATUS{sizeof(MEMORYSTATUS), 0, physical, physical, physical, physical, kAddressSpace,
                     kAddressSpace};
}

}  // namespace win
