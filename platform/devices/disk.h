// Physical drives and the SMART driver: the disk driver's requests (geometry, partition table)
// and the IDE drives' SMART interface, with the records they carry (disk.cpp, README.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/machine/machine.h"

namespace win {

inline constexpr DWORD IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x00070000;
inline constexpr DWORD IOCTL_DISK_GET_DRIVE_LAYOUT = 0x0007400C;

inline constexpr DWORD SMART_GET_VERSION = 0x00074080;
inline constexpr DWORD SMART_SEND_DRIVE_COMMAND = 0x0007C084;
inline constexpr DWORD SMART_RCV_DRIVE_DATA = 0x0007C088;

inline constexpr BYTE CAP_ATA_ID_CMD = 0x1;
inline constexpr BYTE CAP_ATAPI_ID_CMD = 0x2;
inline constexpr BYTE CAP_SMART_CMD = 0x4;

// IDE commands and SMART features.
inline constexpr BYTE ID_CMD = 0xEC;
inline constexpr BYTE SMART_CMD = 0xB0;
inline constexpr BYTE SMART_CYL_LOW = 0x4F;
inline constexpr BYTE SMART_CYL_HI = 0xC2;
inline constexpr BYTE READ_ATTRIBUTES = 0xD0;
inline constexpr BYTE READ_THRESHOLDS = 0xD1;
inline constexpr BYTE ENABLE_SMART = 0xD8;

inline constexpr DWORD READ_ATTRIBUTE_BUFFER_SIZE = 512;
inline constexpr DWORD IDENTIFY_BUFFER_SIZE = 512;

inline constexpr DWORD RemovableMedia = 11;
inline constexpr DWORD FixedMedia = 12;

struct DISK_GEOMETRY {
    std::int64_t Cylinders;
    DWORD MediaType;  // FixedMedia, RemovableMedia, or a floppy format
    DWORD TracksPerCylinder;
    DWORD SectorsPerTrack;
    DWORD BytesPerSector;
};

struct PARTITION_INFORMATION {
    std::int64_t StartingOffset;  // bytes
    std::int64_t PartitionLength;
    DWORD HiddenSectors;
    DWORD PartitionNumber;  // 1, 2 ... for recognised partitions, else 0
    BYTE PartitionType;
    BYTE BootIndicator;
    BYTE RecognizedPartition;
    BYTE RewritePartition;
};

struct DRIVE_LAYOUT_INFORMATION {
    DWORD PartitionCount;
    DWORD Signature;
    PARTITION_INFORMATION PartitionEntry[1];  // PartitionCount entries
};

static_assert(sizeof(DISK_GEOMETRY) == 24);
static_assert(sizeof(PARTITION_INFORMATION) == 32);
static_assert(offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry) == 8);

#pragma pack(push, 1)
struct GETVERSIONINPARAMS {
    BYTE bVersion;
    BYTE bRevision;
    BYTE bReserved;
    BYTE bIDEDeviceMap;  // bits 0-3: IDE positions; bits 4-7: the same positions are ATAPI
    DWORD fCapabilities;
    DWORD dwReserved[4];
};

struct IDEREGS {
    BYTE bFeaturesReg;
    BYTE bSectorCountReg;
    BYTE bSectorNumberReg;
    BYTE bCylLowReg;
    BYTE bCylHighReg;
    BYTE bDriveHeadReg;
    BYTE bCommandReg;
    BYTE bReserved;
};

struct SENDCMDINPARAMS {
    DWORD cBufferSize;
    IDEREGS irDriveRegs;
    BYTE bDriveNumber;  // the IDE position, 0-3 (the 9x SMART driver's choice of drive)
    BYTE bReserved[3];
    DWORD dwReserved[4];
    BYTE bBuffer[1];
};

struct DRIVERSTATUS {
    BYTE bDriverError;
    BYTE bIDEError;
    BYTE bReserved[2];
    DWORD dwReserved[2];
};

struct SENDCMDOUTPARAMS {
    DWORD cBufferSize;
    DRIVERSTATUS DriverStatus;
    BYTE bBuffer[1];
};
#pragma pack(pop)

static_assert(sizeof(GETVERSIONINPARAMS) == 24);
static_assert(sizeof(SENDCMDINPARAMS) == 33);
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == 16);

}  // namespace win

namespace plat::devices {

// The chunks of a recorded drive (the .skdump form: a 4-byte tag, a 32-bit big-endian length,
// the data) by tag: IDFY (IDENTIFY DEVICE), SMST (SMART status), SMDT (SMART data page), SMTH
// (threshold page). Throws LoadError for a chunk cut short or a page that is not 512 bytes.
std::map<std::string, std::vector<std::uint8_t>> ReadRecording(const fs::path& file);
// The same from a recording's bytes; `name` names it in the LoadError.
std::map<std::string, std::vector<std::uint8_t>> ParseRecording(std::span<const std::uint8_t> bytes,
                                                                const std::string& name);

}  // namespace plat::devices
