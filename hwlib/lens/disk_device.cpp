#include "hwlib/lens/disk_device.h"

#include <cstring>

#include "platform/devices/devices.h"
#include "platform/devices/io.h"

namespace kal::lens {

using namespace win;

namespace {

constexpr DWORD IOCTL_DISK_GET_DRIVE_LAYOUT = 0x0007400C;
constexpr DWORD IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x00070000;
// The layout header (partition count, signature) and room for 24 entries of 32 bytes.
constexpr std::size_t kLayoutHeader = 8;
constexpr std::size_t kPartitionEntry = 32;
constexpr std::size_t kLayoutEntries = 24;
constexpr std::size_t kRecognizedOffset = 26;
constexpr std::size_t kGeometrySize = 24;
constexpr std::size_t kMediaTypeOffset = 8;
constexpr DWORD kFixedMedia = 12;

std::optional<std::int32_t> RecognizedPartitions(HANDLE device) {
    BYTE layout[kLayoutHeader + kLayoutEntries * kPartitionEntry] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, layout, sizeof layout,
                         &returned, nullptr) ||
        returned < kLayoutHeader)
        return std::nullopt;
    DWORD listed = 0;
    std::memcpy(&listed, layout, sizeof listed);
    std::size_t entries = (returned - kLayoutHeader) / kPartitionEntry;
    if (listed < entries) entries = listed;
    std::int32_t recognized = 0;
    for (std::size_t i = 0; i < entries; ++i)
        if (layout[kLayoutHeader + i * kPartitionEntry + kRecognizedOffset] != 0) ++recognized;
    return recognized;
}

bool FixedMedia(HANDLE device) {
    BYTE geometry[kGeometrySize] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, geometry,
                         sizeof geometry, &returned, nullptr) ||
        returned < kGeometrySize)
        return false;
    DWORD media = 0;
    std::memcpy(&media, geometry + kMediaTypeOffset, sizeof media);
    return media == kFixedMedia;
}

}  // namespace

DriveReading ReadDrive(const std::string& devicePath) {
    DriveReading out;
    HANDLE device =
        CreateFile(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return out;
    out.opened = true;
    out.partitions = RecognizedPartitions(device);
    out.kind = FixedMedia(device) ? 3 : 2;
    CloseHandle(device);
    return out;
}

}  // namespace kal::lens
