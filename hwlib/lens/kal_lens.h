// KALLens's exports: the local machine's WMI inventory as fixed-layout records in buffers that
// the caller owns, and the maker's hardware-check methods on a named machine.
//
// Records hold 8-bit zero-terminated texts in the ANSI code page, each cut to its field, and
// 32-bit little-endian integers; bytes a layout does not name keep what the caller's buffer held.
// Each record export has an `...Ex` form that takes the number of records the buffer holds and
// stops there; the plain form trusts the caller's buffer to hold every instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/types.h"

#define KAL_LENS_API extern "C" __attribute__((visibility("default")))

#pragma pack(push, 1)

// One per disk, and for GetCIMData_Disks one per CD/DVD drive after the disks.
struct CIMData_Disk {
    std::int32_t recordNumber;
    char caption[128];
    std::int32_t driveKind;  // 3 fixed disk, 2 other, 8 CD/DVD drive
    std::int32_t recordNumberAgain;
    std::int32_t interfaceCode;
    char text144[32];
    std::int32_t mediaLoaded;
    std::int32_t value180;
    std::int32_t value184;
    std::int32_t driveNumber;
    std::int32_t scsiLogicalUnit;
    std::int32_t totalCylinders;
    std::int32_t sectorsPerTrack;
    std::int32_t totalHeads;
    std::int32_t value208;
    std::int32_t value212;
    std::int32_t bytesPerSector;
    std::uint32_t sizeKB;
    std::int32_t value224;
    std::int32_t partitionCount;
    char text232[16];
    std::int32_t value248;
    std::int32_t value252;
    char text256[32];
    char pnpPrefix[256];  // "IDE", "SCSI" ...
};

struct CIMData_CDROM {
    std::int32_t recordNumber;
    char caption[256];
    std::int32_t deviceType;  // 2
    char serialNumber[64];    // empty
    char revision[32];
};

struct CIMData_Processor {
    std::int32_t recordNumber;
    char name[128];
    char caption[128];
    char version[128];
    char revision[128];
    std::int32_t maxClockSpeed;
    std::int32_t currentClockSpeed;
    std::int32_t l2CacheSize;
    std::int32_t extClock;
};

// One 32-byte text per portable battery: the name of its BatteryStatus.
struct CIMData_PortableBattery {
    char status[32];
};

struct CIMData_PointingDevice {
    std::int32_t recordNumber;
    char pointingType[16];
    char deviceInterface[32];
    std::int32_t value52;
    std::int32_t numberOfButtons;
    char text60[64];
    char text124[64];
    char text188[64];
    std::int32_t value252;
    std::int32_t value256;
    char text260[64];
};

// Only the DeviceID is written.
struct SerialPortInf {
    std::uint8_t unwritten0[16];
    char deviceId[32];
    std::uint8_t unwritten48[136];
};

struct ParallelPortInf {
    std::int32_t recordNumber;
    std::uint8_t unwritten4[12];
    char deviceId[32];
    std::uint8_t unwritten48[144];
};

// NetworkAdapterInf: a 32-bit value that is not written, then one entry per adapter.
struct NetworkAdapterEntry {
    char text[257];  // Description or MACAddress
    std::uint8_t unwritten[3];
};

// NetworkAdapterDriverInf: the number of entries (32-bit), then one entry per adapter driver.
struct NetworkAdapterDriverEntry {
    char description[256];
    char name[256];
    std::uint8_t unwritten[4];
};

struct MemoryBankInf {
    std::uint32_t count;  // 0 to 8
    std::uint32_t size[8];
};

#pragma pack(pop)

static_assert(sizeof(CIMData_Disk) == 544);
static_assert(offsetof(CIMData_Disk, driveKind) == 132);
static_assert(offsetof(CIMData_Disk, mediaLoaded) == 176);
static_assert(offsetof(CIMData_Disk, driveNumber) == 188);
static_assert(offsetof(CIMData_Disk, sizeKB) == 220);
static_assert(offsetof(CIMData_Disk, partitionCount) == 228);
static_assert(offsetof(CIMData_Disk, text256) == 256);
static_assert(offsetof(CIMData_Disk, pnpPrefix) == 288);
static_assert(sizeof(CIMData_CDROM) == 360);
static_assert(offsetof(CIMData_CDROM, deviceType) == 260);
static_assert(offsetof(CIMData_CDROM, revision) == 328);
static_assert(sizeof(CIMData_Processor) == 532);
static_assert(offsetof(CIMData_Processor, maxClockSpeed) == 516);
static_assert(sizeof(CIMData_PortableBattery) == 32);
static_assert(sizeof(CIMData_PointingDevice) == 324);
static_assert(offsetof(CIMData_PointingDevice, value252) == 252);
static_assert(offsetof(CIMData_PointingDevice, text260) == 260);
static_assert(sizeof(SerialPortInf) == 184 && offsetof(SerialPortInf, deviceId) == 16);
static_assert(sizeof(ParallelPortInf) == 192 && offsetof(ParallelPortInf, deviceId) == 16);
static_assert(sizeof(NetworkAdapterEntry) == 260);
static_assert(sizeof(NetworkAdapterDriverEntry) == 516);
static_assert(sizeof(MemoryBankInf) == 36);

// Records (0 done, 1 failed). Each sets *count to 0 first and writes the count found at the end.
KAL_LENS_API std::int32_t GetCIMData_DisksforParts(CIMData_Disk* buffer, std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_Disks(CIMData_Disk* buffer, std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_CDROMOfParts(CIMData_CDROM* buffer, std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_Processor(CIMData_Processor* buffer, std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_DisksforPartsEx(CIMData_Disk* buffer, std::uint32_t room,
                                                     std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_DisksEx(CIMData_Disk* buffer, std::uint32_t room,
                                             std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_CDROMOfPartsEx(CIMData_CDROM* buffer, std::uint32_t room,
                                                    std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_ProcessorEx(CIMData_Processor* buffer, std::uint32_t room,
                                                 std::int32_t* count);

KAL_LENS_API std::int32_t GetCIMData_PortableBattery(CIMData_PortableBattery* buffer,
                                                     std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_PointingDevice(CIMData_PointingDevice* buffer,
                                                    std::int32_t* count);
KAL_LENS_API std::int32_t GetSerialPortInfFromCIM(SerialPortInf* buffer, std::int32_t* count);
KAL_LENS_API std::int32_t GetParallelPortInfFromCIM(ParallelPortInf* buffer, std::int32_t* count);
KAL_LENS_API std::int32_t GetNetworkAdapterInfFromCIM(void* buffer, std::int32_t* count);
KAL_LENS_API std::int32_t GetNetworkAdapter802PortInfFromCIM(void* buffer, std::int32_t* count);
KAL_LENS_API std::int32_t GetNetworkAdapterDriverInfFromCIM(void* buffer, std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_PortableBatteryEx(CIMData_PortableBattery* buffer,
                                                       std::uint32_t room, std::int32_t* count);
KAL_LENS_API std::int32_t GetCIMData_PointingDeviceEx(CIMData_PointingDevice* buffer,
                                                      std::uint32_t room, std::int32_t* count);
KAL_LENS_API std::int32_t GetSerialPortInfFromCIMEx(SerialPortInf* buffer, std::uint32_t room,
                                                    std::int32_t* count);
KAL_LENS_API std::int32_t GetParallelPortInfFromCIMEx(ParallelPortInf* buffer, std::uint32_t room,
                                                      std::int32_t* count);
KAL_LENS_API std::int32_t GetNetworkAdapterInfFromCIMEx(void* buffer, std::uint32_t room,
                                                        std::int32_t* count);
KAL_LENS_API std::int32_t GetNetworkAdapter802PortInfFromCIMEx(void* buffer, std::uint32_t room,
                                                               std::int32_t* count);
KAL_LENS_API std::int32_t GetNetworkAdapterDriverInfFromCIMEx(void* buffer, std::uint32_t room,
                                                              std::int32_t* count);
// Eight sizes at most: the record has room for no more.
KAL_LENS_API std::int32_t GetMemoryBankInfFromCIM(MemoryBankInf* buffer);

// Kalvorn_HWCheck's MachineType on a machine: ReturnValue, or the failing step's HRESULT.
KAL_LENS_API std::int32_t GetMachineTypeFromCIM(const char* machine);
// The same from a UTF-16 name; 0 on any failure.
KAL_LENS_API std::int32_t IsNotebookWMIMethod(const win::WCHAR* machine);
// Kalvorn_HWCheck's KVOSupport; 0 on any failure.
KAL_LENS_API std::int32_t GetSupportNOFromCIM(const char* machine);
// Failure prediction of the local disks (see kal::lens::kSmart...).
KAL_LENS_API std::int32_t IsSmartErrorFromCIM();

namespace kal::lens {

inline constexpr std::int32_t kSmartNoFailure = 0;
inline constexpr std::int32_t kSmartFailurePredicted = 1;
// The prediction could not be read: no connection to WMI, or the enumeration failed.
inline constexpr std::int32_t kSmartUnknown = 2;

// Room for the records of the plain exports: no limit but the instances found.
inline constexpr std::uint32_t kUnlimited = 0xFFFFFFFFu;
// Where the entries of NetworkAdapterInf and NetworkAdapterDriverInf begin.
inline constexpr std::size_t kAdapterEntriesOffset = 4;

}  // namespace kal::lens
