// Device I/O control: a request to an open device and the device's reply, served by the
// simulated hardware of the machine folder (README.md).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/types.h"
#include "platform/devices/devices.h"

namespace win {

// Sends a control request to the device behind `device` and waits for its reply.
// FALSE with the last error when no reply came: not a device handle (ERROR_INVALID_HANDLE), a
// code the device does not know (ERROR_INVALID_FUNCTION), buffers too small for the request or
// its reply (ERROR_INSUFFICIENT_BUFFER), a device that does not work (ERROR_GEN_FAILURE). A
// device that answers reports its own status inside the output block, and the call is TRUE.
// `*bytesReturned` is the size of the reply; output beyond it is left as it was. Requests are
// always served at once: `overlapped` is not used.
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inSize,
                     void* outBuffer, DWORD outSize, DWORD* bytesReturned, void* overlapped);

}  // namespace win

namespace plat::devices {

// One request as a device kind's handler sees it. `in` is a copy of the caller's input, so a
// handler may write `out` freely even when the caller passed one buffer for both.
struct IoRequest {
    const Machine& machine;
    const DeviceInfo& device;
    std::string_view unit;  // what follows the kind's prefix ("0" of "PhysicalDrive0"), or ""
    win::DWORD code;
    std::span<const std::uint8_t> in;
    std::span<std::uint8_t> out;
};

// A handler's answer: the bytes of `out` it wrote, and ERROR_SUCCESS or the error that makes
// DeviceIoControl fail.
struct IoReply {
    win::LONG error = win::ERROR_SUCCESS;
    win::DWORD bytes = 0;
};

using IoHandler = IoReply (*)(const IoRequest& request);

// A reply that fails with `error` and carries nothing.
inline IoReply IoFailure(win::LONG error) {
    return IoReply{error, 0};
}

}  // namespace plat::devices
