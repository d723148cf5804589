/*
 * Opens a physical drive by device path and asks it for its drive layout and its geometry.
 * ReadDrive holds one handle for both queries: RecognizedPartitions counts the layout's recognised
 * entries and IsFixedMedia checks the media type. The handle is closed before the reading is
 * returned.
 */
#include "hwlib/lens/disk_device.h"

#include <cstddef>
#include <cstring>

#include "platform/devices/devices.h"
#include "platform/devices/disk.h"
#include "platform/devices/io.h"

namespace kal::lens {

using namespace win;

namespace {

// Room for 24 partition entries after the layout header.
constexpr std::size_t kLayoutEntries = 24;
constexpr std::size_t kLayoutHeader = offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry);

std::optional<std::int32_t> RecognizedPartitions(HANDLE device) {
    // Room for the header and 24 entries; a failed call or a reply shorter than the header gives
    // no count.
    BYTE layout[kLayoutHeader + kLayoutEntries * sizeof(PARTITION_INFORMATION)] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, layout, sizeof layout,
                         &returned, nullptr) ||
        returned < kLayoutHeader)
        return std::nullopt;
    DWORD listed = 0;
    std::memcpy(&listed, layout, sizeof listed);
    // Entries are capped both by the bytes returned and by the count in the layout's first DWORD,
    // e.g. 24 entries returned but a count of 4 examines 4.
    std::size_t entries = (returned - kLayoutHeader) / sizeof(PARTITION_INFORMATION);
    if (listed < entries) entries = listed;
    std::int32_t recognized = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        PARTITION_INFORMATION p;
        std::memcpy(&p, layout + kLayoutHeader + i * sizeof p, sizeof p);
        if (p.RecognizedPartition != 0) ++recognized;
    }
    return recognized;
}

bool IsFixedMedia(HANDLE device) {
    DISK_GEOMETRY geometry{};
    DWORD returned = 0;
    // A failed call or a short reply counts as not fixed, so the kind falls back to 2.
    if (!DeviceIoControl(device, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry,
                         sizeof geometry, &returned, nullptr) ||
        returned < sizeof geometry)
        return false;
    return geometry.MediaType == win::FixedMedia;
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
    out.kind = IsFixedMedia(device) ? 3 : 2;
    CloseHandle(device);
    return out;
}

}  // namespace kal::lens
