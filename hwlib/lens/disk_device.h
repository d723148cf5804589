// The physical drive behind a disk record: its partition count and whether it holds fixed media.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kal::lens {

struct DriveReading {
    bool opened = false;
    // Partitions the layout recognises; none when the layout could not be read.
    std::optional<std::int32_t> partitions;
    std::int32_t kind = 2;  // 3 fixed disk, 2 any other
};

// Opens the device path (read and write, shared both ways) and asks for the drive layout and
// the geometry.
DriveReading ReadDrive(const std::string& devicePath);

}  // namespace kal::lens
