#include "hwlib/lens/disk_device.h"

#include "platform/devices/devices.h"

namespace kal::lens {

using namespace win;

DriveReading ReadDrive(const std::string& devicePath) {
    DriveReading out;
    HANDLE device =
        CreateFile(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return out;
    out.opened = true;
    CloseHandle(device);
    return out;
}

}  // namespace kal::lens
