// The maker's simulated firmware: one register interface reached through \\.\BEXOD,
// \\.\GRUMETAX and the firmware port 0xB2, answering from devices/firmware.ini and the machine's
// physical memory (README.md).
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "platform/machine/machine.h"

namespace plat::devices {

// The six 32-bit registers a firmware call hands over and gets back.
struct FirmwareRegisters {
    win::DWORD eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
};

// One call: the firmware reads the function from AX and answers in the same registers, with its
// status in AH (0 done). True when it refused the call (the status is then not 0), as the
// processor's carry flag reports it to a caller of the port.
bool CallFirmware(const Machine& machine, FirmwareRegisters& registers);

// The 16-bit status word that \\.\GRUMETAX adds after its replies (0 success).
win::DWORD FirmwareDriverStatus(const Machine& machine);

// The block the firmware's address table gives for an item type (1 and 2 the battery packs, 3
// the temperatures), read at `offset`; false when there is no such item or it cannot be read.
bool ReadFirmwareItem(const Machine& machine, int itemType, std::int64_t offset, std::uint8_t* out,
                      std::uint32_t size);

// Reads one byte from an I/O port with the processor's registers as given, as Windows 95, 98 and
// Me let an application do: the firmware answers behind port 0xB2, any other port reads 0xFF
// and leaves the registers. False (nothing done) on the NT family, which refuses the
// instruction to an application.
struct PortRegisters {
    FirmwareRegisters registers;
    bool carry = false;
};
bool ReadPortByte(std::uint16_t port, PortRegisters& registers);

}  // namespace plat::devices
