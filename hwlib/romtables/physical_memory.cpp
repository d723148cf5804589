// Physical memory through the memory reader driver \\.\readmem, opened for one request.
#include <cstdint>

#include "hwlib/romtables/kal_romtables.h"
#include "platform/devices/io.h"

std::int32_t ReadPhysicalMemory(std::uint32_t address, std::uint32_t size, std::uint8_t* buffer) {
    using namespace win;
    constexpr DWORD kReadMemory = 0xB000EC00;
    HANDLE device = CreateFile("\\\\.\\readmem", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) return 1;
    std::uint32_t request[2] = {address, size};
    DWORD bytes = 0;
    // A reply shorter than asked for leaves part of the buffer unread: not a read.
    bool read = DeviceIoControl(device, kReadMemory, request, sizeof request, buffer, size, &bytes,
                                nullptr) &&
                bytes == size;
    CloseHandle(device);
    return read ? 0 : 1;
}
