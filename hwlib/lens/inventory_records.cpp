// Disk, CD/DVD and processor records.
#include <cstring>

#include "hwlib/lens/disk_device.h"
#include "hwlib/lens/kal_lens.h"
#include "hwlib/lens/record_fields.h"
#include "hwlib/lens/wmi_connection.h"

namespace kal::lens {

using namespace win;

namespace {

// Instances asked for per enumeration round on Win32_DiskDrive; every other class here is read one
// instance per round.
constexpr ULONG kDiskBatch = 10;
constexpr std::int32_t kCdromKind = 8;
// Written when an instance has no SCSILogicalUnit value; FillCdromAsDisk writes 0 in that case
// instead.
constexpr std::int32_t kUnreadLogicalUnit = 65535;

// recordNumber is the 1-based slot FillRecords passes in. Caption is copied only when present, so
// an absent Caption leaves the caller's bytes in that field.
void FillDisk(CIMData_Disk& r, const Properties& p, std::int32_t number) {
    r.recordNumber = number;
    if (auto caption = p.Text("Caption")) CopyText(r.caption, *caption);
    r.recordNumberAgain = number;
    // InterfaceCode matches by substring, e.g. "SCSI" gives 3; an interface it does not know
    // leaves interfaceCode as the caller's buffer held it.
    if (auto code = InterfaceCode(p.Text("InterfaceType").value_or(""))) r.interfaceCode = *code;
    r.text144[0] = '\0';
    // An absent MediaLoaded counts as loaded for a disk, while FillCdromAsDisk counts it as not
    // loaded.
    r.mediaLoaded = p.Bool("MediaLoaded").value_or(true) ? 1 : 0;
    r.value180 = -1;
    r.value184 = -1;
    auto deviceId = p.Text("DeviceID").value_or("");
    // The trailing digits of the identifier, e.g. "\\.\PHYSICALDRIVE12" gives 12; an identifier
    // ending in no digit gives 0.
    r.driveNumber = DriveNumber(deviceId);
    auto lun = p.Long("SCSILogicalUnit");
    // A read value keeps only its low 16 bits in the cast, then widens into the 32-bit field.
    r.scsiLogicalUnit = lun ? static_cast<std::uint16_t>(*lun) : kUnreadLogicalUnit;
    // TotalCylinders is read as text and held at the 32-bit limits by DecimalLong; no number gives
    // 0.
    r.totalCylinders = DecimalLong(p.Text("TotalCylinders").value_or(""));
    r.sectorsPerTrack = p.Long("SectorsPerTrack").value_or(0);
    r.totalHeads = p.Long("TotalHeads").value_or(0);
    r.value208 = 0;
    r.value212 = 0;
    r.bytesPerSector = p.Long("BytesPerSector").value_or(0);
    // Size is decimal bytes, truncated to kilobytes: "500107862016" gives 488386584.
    r.sizeKB = KilobytesOf(p.Text("Size").value_or(""));
    r.value224 = 0;
    r.text232[0] = '\0';
    r.value248 = 0;
    r.value252 = 0;
    r.text256[0] = '\0';
    // Only the PNPDeviceID's part before its first backslash is kept, e.g. "IDE" from
    // "IDE\DISK...".
    CopyText(r.pnpPrefix, Cut(BeforeBackslash(p.Text("PNPDeviceID").value_or("")), 32));
    // The drive is opened by its DeviceID; driveKind and partitionCount are written only when it
    // opened, and partitionCount only when the partitions were read, otherwise they keep the
    // caller's bytes.
    DriveReading drive = ReadDrive(deviceId);
    if (drive.opened) {
        r.driveKind = drive.kind;
        if (drive.partitions) r.partitionCount = *drive.partitions;
    }
}

// Writes a Win32_CDROMDrive instance in the disk layout, with kind 8, zero geometry and one
// partition; caption is never written here. The interface comes from the DeviceID before its
// backslash, e.g. "IDE\CDROM..." gives 5.
void FillCdromAsDisk(CIMData_Disk& r, const Properties& p, std::int32_t number) {
    r.recordNumber = number;
    r.driveKind = kCdromKind;
    r.recordNumberAgain = number;
    auto deviceId = p.Text("DeviceID").value_or("");
    if (auto code = InterfaceCode(BeforeBackslash(deviceId))) r.interfaceCode = *code;
    r.text144[0] = '\0';
    r.mediaLoaded = p.Bool("MediaLoaded").value_or(false) ? 1 : 0;
    r.value180 = 1;
    r.value184 = 1;
    r.driveNumber = DriveNumber(deviceId);
    r.scsiLogicalUnit = static_cast<std::uint16_t>(p.Long("SCSILogicalUnit").value_or(0));
    r.totalCylinders = 0;
    r.sectorsPerTrack = 0;
    r.totalHeads = 0;
    r.value208 = 0;
    r.value212 = 0;
    r.bytesPerSector = 0;
    r.sizeKB = KilobytesOf(p.Text("Size").value_or(""));
    r.value224 = 0;
    r.partitionCount = 1;
    r.text232[0] = '\0';
    r.value248 = 0;
    r.value252 = 0;
    r.text256[0] = '\0';
}

// deviceType is always 2 and serialNumber always empty; the revision is taken out of the DeviceID
// by RevisionText.
void FillCdrom(CIMData_CDROM& r, const Properties& p, std::int32_t number) {
    r.recordNumber = number;
    CopyText(r.caption, Cut(p.Text("Caption").value_or(""), 128));
    r.deviceType = 2;
    r.serialNumber[0] = '\0';
    CopyText(r.revision, RevisionText(Cut(p.Text("DeviceID").value_or(""), 128)));
}

// Texts absent from the instance are written empty and absent numbers as 0.
void FillProcessor(CIMData_Processor& r, const Properties& p, std::int32_t number) {
    r.recordNumber = number;
    CopyText(r.name, p.Text("Name").value_or(""));
    CopyText(r.caption, p.Text("Caption").value_or(""));
    CopyText(r.version, p.Text("Version").value_or(""));
    auto revision = p.Long("Revision");
    // Revision keeps its low 16 bits and is written as decimal text, e.g. 9729 gives "9729"; an
    // absent Revision gives an empty text.
    CopyText(r.revision,
             revision ? std::to_string(static_cast<std::uint16_t>(*revision)) : std::string());
    r.maxClockSpeed = p.Long("MaxClockSpeed").value_or(0);
    r.currentClockSpeed = p.Long("CurrentClockSpeed").value_or(0);
    r.l2CacheSize = p.Long("L2CacheSize").value_or(0);
    r.extClock = p.Long("ExtClock").value_or(0);
}

// Only the disks need their enumerator's blanket; every reading keeps what it read before an
// enumeration broke off.
constexpr Reading kDiskReading{.blanketRequired = true, .breakOffFails = false};
constexpr Reading kOtherReading{.blanketRequired = false, .breakOffFails = false};

// Fills one record per instance, from slot `first` on, stopping when the buffer is full.
template <class Record, class Fill>
HRESULT FillRecords(IWbemServices* services, const char* className, ULONG batch, Record* buffer,
                    std::uint32_t room, std::uint32_t first, std::uint32_t& filled, Fill fill,
                    Reading how) {
    // filled starts at `first`, so records continue after earlier ones: with 3 disks, first is 3,
    // and the first CD/DVD drive lands in slot 3 with recordNumber 4.
    filled = first;
    return EachInstance(
        services, className, batch,
        [&](IWbemClassObject* object) {
            // Returning false ends the enumeration once `room` records are held, so instances
            // beyond the room are neither written nor counted.
            if (filled >= room) return false;
            fill(buffer[filled], Properties(object), static_cast<std::int32_t>(filled + 1));
            ++filled;
            return true;
        },
        how);
}

// Returns 1 on a failed enumeration or when nothing was found, leaving *count at the 0 the callers
// wrote; `found` includes records before `first`.
std::int32_t Finish(HRESULT hr, std::uint32_t found, std::int32_t* count) {
    if (FAILED(hr) || found == 0) return 1;
    *count = static_cast<std::int32_t>(found);
    return 0;
}

// count is checked first so it can be zeroed before a null buffer fails. CD/DVD drives are read
// only when withDrives is set and at least one disk was read, so a machine with no disk returns 1
// without looking at its drives.
std::int32_t ReadDisks(CIMData_Disk* buffer, std::uint32_t room, std::int32_t* count,
                       bool withDrives) {
    if (!count) return 1;
    *count = 0;
    if (!buffer) return 1;
    WmiConnection wmi;
    if (!wmi.Connected()) return 1;
    std::uint32_t disks = 0;
    HRESULT hr = FillRecords(wmi.Services(), "Win32_DiskDrive", kDiskBatch, buffer, room, 0, disks,
                             FillDisk, kDiskReading);
    if (FAILED(hr) || disks == 0 || !withDrives) return Finish(hr, disks, count);
    std::uint32_t all = 0;
    // `all` ends as disks plus drives; a failing CD/DVD pass makes the whole call return 1 with
    // *count 0 although the disk records are already in the buffer.
    hr = FillRecords(wmi.Services(), "Win32_CDROMDrive", 1, buffer, room, disks, all,
                     FillCdromAsDisk, kOtherReading);
    return Finish(hr, all, count);
}

// Reads one instance per round from slot 0, with the same null and connection checks as ReadDisks.
template <class Record, class Fill>
std::int32_t ReadOneByOne(const char* className, Record* buffer, std::uint32_t room,
                          std::int32_t* count, Fill fill) {
    if (!count) return 1;
    *count = 0;
    if (!buffer) return 1;
    WmiConnection wmi;
    if (!wmi.Connected()) return 1;
    std::uint32_t found = 0;
    HRESULT hr =
        FillRecords(wmi.Services(), className, 1, buffer, room, 0, found, fill, kOtherReading);
    return Finish(hr, found, count);
}

}  // namespace

}  // namespace kal::lens

using kal::lens::kUnlimited;

// Disks only, no CD/DVD drives.
std::int32_t GetCIMData_DisksforPartsEx(CIMData_Disk* buffer, std::uint32_t room,
                                        std::int32_t* count) {
    return kal::lens::ReadDisks(buffer, room, count, false);
}

// Disks, then CD/DVD drives in disk layout after them.
std::int32_t GetCIMData_DisksEx(CIMData_Disk* buffer, std::uint32_t room, std::int32_t* count) {
    return kal::lens::ReadDisks(buffer, room, count, true);
}

std::int32_t GetCIMData_CDROMOfPartsEx(CIMData_CDROM* buffer, std::uint32_t room,
                                       std::int32_t* count) {
    return kal::lens::ReadOneByOne("Win32_CDROMDrive", buffer, room, count, kal::lens::FillCdrom);
}

std::int32_t GetCIMData_ProcessorEx(CIMData_Processor* buffer, std::uint32_t room,
                                    std::int32_t* count) {
    return kal::lens::ReadOneByOne("Win32_Processor", buffer, room, count,
                                   kal::lens::FillProcessor);
}

// The plain forms pass kUnlimited, so only the number of instances found bounds the writing.
std::int32_t GetCIMData_DisksforParts(CIMData_Disk* buffer, std::int32_t* count) {
    return GetCIMData_DisksforPartsEx(buffer, kUnlimited, count);
}

std::int32_t GetCIMData_Disks(CIMData_Disk* buffer, std::int32_t* count) {
    return GetCIMData_DisksEx(buffer, kUnlimited, count);
}

std::int32_t GetCIMData_CDROMOfParts(CIMData_CDROM* buffer, std::int32_t* count) {
    return GetCIMData_CDROMOfPartsEx(buffer, kUnlimited, count);
}

std::int32_t GetCIMData_Processor(CIMData_Processor* buffer, std::int32_t* count) {
    return GetCIMData_ProcessorEx(buffer, kUnlimited, count);
}
