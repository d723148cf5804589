// \\.\readmem, a physical-memory reader driver: the machine's memory image (memory.h), read at
// any address a request names.
#include <cstdint>
#include <cstring>

#include "platform/devices/io.h"
#include "platform/devices/memory.h"

namespace plat::devices {

IoReply ReadmemIo(const IoRequest& q) {
    constexpr win::DWORD kRead = 0xB000EC00;
    if (q.code != kRead) return IoFailure(win::ERROR_INVALID_FUNCTION);
    if (q.in.size() < 8) return IoFailure(win::ERROR_INSUFFICIENT_BUFFER);
    std::uint32_t address = 0, size = 0;
    std::memcpy(&address, q.in.data(), 4);
    std::memcpy(&size, q.in.data() + 4, 4);
    if (q.out.size() < size) return IoFailure(win::ERROR_INSUFFICIENT_BUFFER);
    if (!ReadPhysicalMemory(q.machine, address, q.out.first(size)))
        return IoFailure(PhysicalMemorySize(q.machine) ? win::ERROR_INVALID_PARAMETER
                                                       : win::ERROR_GEN_FAILURE);
    return IoReply{win::ERROR_SUCCESS, size};
}

}  // namespace plat::devices
