/*
 * Serves eight provider classes from one table. Each row holds the class name, a flag that is true
 * exactly for the classes whose reader can offer more than one item, and the reader. A reader
 * collects its data and turns it into fixed records: inventory exports under the shared
 * InventoryLock, IDENTIFY pages from IDE disks, firmware blocks after a fresh address search, a
 * firmware register call, a dock library or a Bluetooth query. OfferItems then hands the records
 * one by one to the ItemWalker, which builds each instance through InstanceBuilder. Disk and
 * CD/DVD readers always return Done, the other readers return NoInstance when their source fails,
 * and only a missing ACPI probe gives Failed.
 */
#include "hwlib/extras/option_device_classes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "hwlib/extras/firmware_records.h"
#include "hwlib/extras/identify.h"
#include "hwlib/fwcall/kal_fwcall.h"
#include "hwlib/holdings/kal_holdings.h"
#include "hwlib/lens/kal_lens.h"
#include "platform/com/module.h"
#include "platform/devices/devices.h"
#include "platform/devices/disk.h"
#include "platform/devices/io.h"
#include "platform/system/system.h"

namespace kal::extras {

using namespace win;
using kal::fwcall::FwcallRegisters;

namespace {

// Room for the records of one reading; KALLens is told it and stops there.
constexpr std::uint32_t kDiskRoom = 26;
constexpr std::uint32_t kCdromRoom = 6;

// The provider's own disk record, filled from the inventory record and the drive's identify data.
struct DiskDriveInf {
    // Filled from the inventory record's caption and cut to 255 characters.
    char deviceId[256];
    std::int32_t deviceType;
    // The physical drive number, narrowed to one byte and also put into the IDENTIFY request.
    std::uint8_t driveNumber;
    char serialNo[64];
    char firmwareRevision[64];
};

template <std::size_t N>
void CopyText(char (&to)[N], const char* from, std::size_t fromRoom) {
    // strnlen with fromRoom keeps the read inside a source field that has no terminator. The
    // length is then cut to N-1, so a 300-character source fills a 256-byte field with 255
    // characters and a NUL.
    std::size_t length = strnlen(from, fromRoom);
    if (length >= N) length = N - 1;
    std::memcpy(to, from, length);
    to[length] = '\0';
}

template <std::size_t N>
std::string_view Text(const char (&field)[N]) {
    // A field filled to its last byte without a NUL gives all N characters.
    return {field, strnlen(field, N)};
}

// Disks and CD/DVD drives put the same properties; only a disk's DeviceID is put when empty.
struct DriveTexts {
    std::string_view deviceId;
    // True for disks, which put DeviceID even when it is empty; CD/DVD drives omit an empty one.
    bool deviceIdWhenEmpty;
    std::int32_t deviceType;
    std::string_view serialNo;
    std::string_view firmwareRevision;
};

HRESULT BuildDriveInstance(const Request& request, IWbemClassObject** out, const DriveTexts& drive,
                           int k) {
    InstanceBuilder b(request, out);
    b.PutIndex(k);
    if (drive.deviceIdWhenEmpty)
        b.PutText("DeviceID", drive.deviceId);
    else
        b.PutTextIfNotEmpty("DeviceID", drive.deviceId);
    b.PutLong("DeviceType", drive.deviceType);
    b.PutTextIfNotEmpty("SerialNO", drive.serialNo);
    b.PutTextIfNotEmpty("FirmwareRevision", drive.firmwareRevision);
    return b.Result();
}

HRESULT BuildDiskDriveInstance(const Request& request, IWbemClassObject** out,
                               const DiskDriveInf& disk, int k) {
    return BuildDriveInstance(request, out,
                              {Text(disk.deviceId), true, disk.deviceType, Text(disk.serialNo),
                               Text(disk.firmwareRevision)},
                              k);
}

HRESULT BuildCDROMDriveInstance(const Request& request, IWbemClassObject** out,
                                const CIMData_CDROM& drive, int k) {
    // The CD/DVD record's caption serves as its DeviceID.
    return BuildDriveInstance(request, out,
                              {Text(drive.caption), false, drive.deviceType,
                               Text(drive.serialNumber), Text(drive.revision)},
                              k);
}

HRESULT BuildExternalMonitorInstance(const Request& request, IWbemClassObject** out,
                                     std::string_view maker, std::string_view model,
                                     std::string_view serial, int index) {
    InstanceBuilder b(request, out);
    // Callers pass a 1-based index.
    b.PutText("Index", std::to_string(index));
    b.PutText("Manufacturer", maker);
    b.PutText("Model", model);
    b.PutText("SerialNO", serial);
    return b.Result();
}

HRESULT BuildBluetoothInstance(const Request& request, IWbemClassObject** out,
                               std::string_view description, std::string_view address,
                               std::string_view maker, std::string_view name) {
    InstanceBuilder b(request, out);
    // Only one Bluetooth item is ever offered, so its index is fixed.
    b.PutText("Index", "1");
    b.PutText("Description", description);
    b.PutText("MACAddress", address);
    b.PutText("Manufacturer", maker);
    b.PutText("Name", name);
    return b.Result();
}

// Offers the first `count` items, each built by build(k, out), until the request has enough.
template <class Build>
void OfferItems(ItemWalker& items, int count, Build build) {
    for (int k = 0; k < count; ++k) {
        // Captures k by reference within this iteration, so the builder sees the item number being
        // offered.
        auto one = [&](IWbemClassObject** out) { return build(k, out); };
        // A false answer from Item stops the walk, so the items after it are never built.
        if (!items.Item(k, BuildRef(one))) return;
    }
}

// Fills the records through a KALLens export that stops at the buffer's room; how many it wrote.
template <class Record, std::uint32_t N>
int ReadInventory(std::int32_t (*read)(Record*, std::uint32_t, std::int32_t*),
                  Record (&records)[N]) {
    // Starts at 0, so an export that writes no count gives no records.
    std::int32_t count = 0;
    {
        // Every inventory export in this file runs under the same lock, which is released before
        // any record is used.
        std::lock_guard lock(InventoryLock());
        read(records, N, &count);
    }
    // The count is clamped to the array: a negative count gives 0, and one above N gives N.
    return std::clamp<std::int32_t>(count, 0, N);
}

template <std::size_t N>
void CopyText(char (&to)[N], const std::string& from) {
    // Passes the string's size as the source room, so the terminator search stays inside the
    // string.
    CopyText(to, from.c_str(), from.size());
}

// Asks each IDE disk, through its own device and drive number, for its identify data: the
// serial number and the firmware revision. A disk that does not open or answer keeps them
// empty and the pass goes on, so that one refusing drive hides no other. 0 when every IDE disk
// answered, 1 when one was skipped.
int ReadIdeSerialNumbers(DiskDriveInf* disks, const CIMData_Disk* records, int count) {
    // The identify page follows the reply header, at bBuffer's offset.
    constexpr std::size_t kReplyHeader = offsetof(SENDCMDOUTPARAMS, bBuffer);
    int result = 0;
    for (int i = 0; i < count; ++i) {
        // Drives with other prefixes keep empty serial and revision texts and do not count as
        // skipped.
        if (Text(records[i].pnpPrefix) != "IDE") continue;
        char path[32];
        // Drive number 2 opens \\.\PHYSICALDRIVE2.
        std::snprintf(path, sizeof path, "\\\\.\\PHYSICALDRIVE%d", records[i].driveNumber);
        // Shared for writing too: another request identifying the same disk at the same time
        // must not make this one fail.
        HANDLE drive =
            CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
        if (drive == INVALID_HANDLE_VALUE) {
            result = 1;
            continue;
        }
        SENDCMDINPARAMS identify{};
        // An IDENTIFY DEVICE request (ID_CMD) with room for a 512-byte reply.
        identify.cBufferSize = IDENTIFY_BUFFER_SIZE;
        identify.irDriveRegs.bFeaturesReg = 2;
        identify.irDriveRegs.bDriveHeadReg = 0xA0;
        identify.irDriveRegs.bCommandReg = ID_CMD;
        identify.bDriveNumber = disks[i].driveNumber;
        // Sized for the reply header plus the whole page, and zeroed so bytes left unanswered read
        // as NUL.
        std::array<std::uint8_t, kReplyHeader + kIdentifySize> reply{};
        DWORD bytes = 0;
        BOOL answered = DeviceIoControl(drive, SMART_RCV_DRIVE_DATA, &identify, sizeof identify - 1,
                                        reply.data(), reply.size(), &bytes, nullptr);
        // Closed before the answer is checked, so both outcomes release the handle.
        CloseHandle(drive);
        if (!answered) {
            result = 1;
            continue;
        }
        std::span<const std::uint8_t, kIdentifySize> page(reply.data() + kReplyHeader,
                                                          kIdentifySize);
        CopyText(disks[i].serialNo, IdentifySerialNumber(page));
        CopyText(disks[i].firmwareRevision, IdentifyFirmwareRevision(page));
    }
    return result;
}

ReadOutcome ReadDiskDrives(const Request& request, ItemWalker& items) {
    CIMData_Disk records[kDiskRoom] = {};
    int count = ReadInventory(GetCIMData_DisksforPartsEx, records);
    DiskDriveInf disks[kDiskRoom] = {};
    for (int i = 0; i < count; ++i) {
        CopyText(disks[i].deviceId, records[i].caption, sizeof records[i].caption);
        disks[i].deviceType = records[i].driveKind;
        disks[i].driveNumber = static_cast<std::uint8_t>(records[i].driveNumber);
    }
    // Disks whose IDENTIFY failed are still offered below, only without serial and revision.
    ReadIdeSerialNumbers(disks, records, count);
    OfferItems(items, count, [&](int k, IWbemClassObject** out) {
        return BuildDiskDriveInstance(request, out, disks[k], k);
    });
    // Done even with no disks, because an empty list is an answer, not a missing instance.
    return ReadOutcome::Done;
}

ReadOutcome ReadCDROMDrives(const Request& request, ItemWalker& items) {
    CIMData_CDROM records[kCdromRoom] = {};
    // Offered straight from the inventory records; CD/DVD drives are not asked for IDENTIFY data.
    int count = ReadInventory(GetCIMData_CDROMOfPartsEx, records);
    OfferItems(items, count, [&](int k, IWbemClassObject** out) {
        return BuildCDROMDriveInstance(request, out, records[k], k);
    });
    return ReadOutcome::Done;
}

HRESULT BuildSystemEventLogInstance(const Request& request, IWbemClassObject** out,
                                    const SystemEventLogInf& entry, int k) {
    InstanceBuilder b(request, out);
    b.PutIndex(k);
    b.PutText("EventLogType", Text(entry.eventLogType));
    b.PutText("EventLogDateTime", Text(entry.eventLogDateTime));
    return b.Result();
}

HRESULT BuildBatteryPackInstance(const Request& request, IWbemClassObject** out,
                                 const BatteryPackInf& pack) {
    InstanceBuilder b(request, out);
    // Index is the text ConvertBatteryInf made from the item number, so it is 1-based.
    b.PutText("Index", Text(pack.index));
    b.PutText("PackType", Text(pack.packType));
    b.PutText("ModelNumber", Text(pack.modelNumber));
    b.PutText("SerialNumber", Text(pack.serialNumber));
    b.PutText("BatteryType", Text(pack.batteryType));
    b.PutLong("PowerUnit", pack.powerUnit);
    b.PutLong("DesignedCapacity", pack.designedCapacity);
    b.PutLong("LatestFullChargedCapacity", pack.latestFullChargedCapacity);
    b.PutLong("BatteryTechnology", pack.batteryTechnology);
    b.PutLong("DesignedVoltage", pack.designedVoltage);
    b.PutText("BatteryState", Text(pack.batteryState));
    b.PutLong("BatteryPresentRate", pack.batteryPresentRate);
    b.PutLong("BatteryRemainingCapacity", pack.batteryRemainingCapacity);
    b.PutLong("BatteryPresentVoltage", pack.batteryPresentVoltage);
    b.PutLong("DesignedCapacityOfWarning", pack.designedCapacityOfWarning);
    b.PutLong("DesignedCapacityOfLow", pack.designedCapacityOfLow);
    b.PutLong("BatteryCapacityGranulality1", pack.batteryCapacityGranulality1);
    b.PutLong("BatteryCapacityGranulality2", pack.batteryCapacityGranulality2);
    b.PutByte("OEMInformation", pack.oemInformation);
    return b.Result();
}

HRESULT BuildLCDPanelInstance(const Request& request, IWbemClassObject** out,
                              std::int32_t horizontal, std::int32_t vertical) {
    InstanceBuilder b(request, out);
    b.PutText("Index", "1");
    b.PutLong("HorizontalResolution", horizontal);
    b.PutLong("VerticalResolution", vertical);
    return b.Result();
}

// Searches the firmware's address table again, so that the block readers find this start's
// blocks. Done, NoInstance without the firmware-access driver, Failed without the ACPI probe.
ReadOutcome RefreshFirmwareAddresses() {
    HANDLE driver = QMOpenKalDriver();
    // Without the driver no search runs, and the class has no instance.
    if (driver == INVALID_HANDLE_VALUE) return ReadOutcome::NoInstance;
    HANDLE probe = QMOpenACPISystemDriver();
    if (probe == INVALID_HANDLE_VALUE) {
        // The driver is closed before returning Failed.
        QMCloseKalDriver(driver);
        return ReadOutcome::Failed;
    }
    // The search stores what it finds; a failed one leaves the addresses stored before.
    DWORD address = 0, eventLogFlag = 0;
    // The address and flag this returns are not read here; only the addresses it stores matter to
    // the block readers.
    QMGetACPIAddr(3, &address, nullptr, driver, probe, &eventLogFlag);
    QMCloseKalDriver(driver);
    QMCloseKalDriver(probe);
    return ReadOutcome::Done;
}

ReadOutcome ReadSystemEventLog(const Request& request, ItemWalker& items) {
    // The search runs before every read, and a NoInstance or Failed from it is passed on
    // unchanged.
    if (auto refreshed = RefreshFirmwareAddresses(); refreshed != ReadOutcome::Done)
        return refreshed;
    std::array<std::uint8_t, kEventLogEntries * kEventLogEntrySize> block{};
    // A nonzero status means no log was read, so the result is no instance rather than an empty
    // list.
    if (QMGetEventLogInf(block.data(), block.size()) != 0) return ReadOutcome::NoInstance;
    // Left uninitialized: only the first count entries are written, and only those are offered.
    SystemEventLogInf entries[kEventLogEntries];
    int count = ConvertEventLogInf(block, entries);
    OfferItems(items, count, [&](int k, IWbemClassObject** out) {
        return BuildSystemEventLogInstance(request, out, entries[k], k);
    });
    return ReadOutcome::Done;
}

ReadOutcome ReadBatteryPacks(const Request& request, ItemWalker& items) {
    if (auto refreshed = RefreshFirmwareAddresses(); refreshed != ReadOutcome::Done)
        return refreshed;
    using Block = std::array<std::uint8_t, kBatteryBlockSize>;
    Block blocks[2] = {};
    // Pack 0 and pack 1 have separate readers that fill blocks of the same layout.
    std::int32_t (*const readers[2])(void*, DWORD) = {QMGetBattery0Inf, QMGetBattery1Inf};
    // The present packs' numbers, pack 0 first: the k-th present pack is item k.
    int present[2], count = 0;
    // A pack whose read fails counts as absent. With pack 0 missing and pack 1 present, present[0]
    // = 1 and count = 1, so item 0 is the Second Battery with index "1".
    for (int pack = 0; pack < 2; ++pack)
        if (readers[pack](blocks[pack].data(), kBatteryBlockSize) == 0 &&
            BatteryPresent(blocks[pack]))
            present[count++] = pack;
    OfferItems(items, count, [&](int k, IWbemClassObject** out) {
        BatteryPackInf record;
        // Built anew for each item offered, from that pack's block.
        ConvertBatteryInf(blocks[present[k]], record, k, present[k]);
        return BuildBatteryPackInstance(request, out, record);
    });
    return ReadOutcome::Done;
}

ReadOutcome ReadLCDPanel(const Request& request, ItemWalker& items) {
    // An FWA read of the firmware's register 0x11: the panel code in the second byte of ECX.
    FwcallRegisters call, reply;
    QMSetRegister(&call, 0xFE00, 0x11, 0, 0, 0, 0);
    QMInitRegister(&reply);
    DWORD driverStatus = 0;
    // Any result other than kFwcallDone gives no instance; driverStatus is not consulted.
    if (QMFwcallGetSet(&call, &reply, &driverStatus) != kal::fwcall::kFwcallDone)
        return ReadOutcome::NoInstance;
    std::int32_t horizontal = 0, vertical = 0;
    // ECX 0x00000200 gives panel code 2, which is 1024 x 768; an unknown code is offered as 0 x 0.
    GetLCDPanelResolution(static_cast<int>((reply.ECX >> 8) & 0xFF), horizontal, vertical);
    // The item number is not needed for the single panel item.
    OfferItems(items, 1, [&](int, IWbemClassObject** out) {
        return BuildLCDPanelInstance(request, out, horizontal, vertical);
    });
    return ReadOutcome::Done;
}

HRESULT BuildDockingStationInstance(const Request& request, IWbemClassObject** out,
                                    std::string_view status, std::string_view serial) {
    InstanceBuilder b(request, out);
    b.PutText("Index", "1");
    b.PutText("Status", status);
    // An undocked machine's instance carries no SerialNO.
    if (status == "Docked") b.PutText("SerialNO", serial);
    return b.Result();
}

constexpr UINT kPathRoom = 260;

// The dock library's entries: (dock device, value out).
using DockQuery = std::int32_t (*)(HANDLE device, std::uint32_t* value);

struct DockReading {
    std::uint32_t id = 0;
    std::uint32_t serial = 0;
};

// Asks the dock library, taken from the system directory by its full path so that no other
// folder's library of that name is run, about the dock device. Nothing when the device or a
// complete library is missing.
std::optional<DockReading> ReadDock() {
    // Opened with no access rights and no sharing, only to serve as the handle passed to the
    // library's entries.
    HANDLE device = CreateFile("\\\\.\\BEXOG", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return std::nullopt;
    char path[kPathRoom] = {};
    UINT length = GetSystemDirectory(path, kPathRoom);
    constexpr std::string_view kLibrary = "\\NUVEDOCK.DLL";
    HMODULE library = nullptr;
    // GetSystemDirectory returns 0 on failure. The check also leaves room for the terminator: a
    // 19-character directory plus 13 is 32, under 260.
    if (length > 0 && length + kLibrary.size() < kPathRoom) {
        // The +1 copies the name together with its NUL.
        std::memcpy(path + length, kLibrary.data(), kLibrary.size() + 1);
        library = LoadLibrary(path);
    }
    std::optional<DockReading> reading;
    if (library) {
        auto getDockId = reinterpret_cast<DockQuery>(GetProcAddress(library, "GetDockID"));
        auto getSerialNo = reinterpret_cast<DockQuery>(GetProcAddress(library, "GetSerialNo"));
        // A library missing either entry gives no reading, just as a missing library does.
        if (getDockId && getSerialNo) {
            reading.emplace();
            // Their return codes are not checked: a value they do not write stays 0, and an id of
            // 0 reads as Undocked.
            getDockId(device, &reading->id);
            getSerialNo(device, &reading->serial);
        }
    }
    // Reached on every path after the device opened, so the handle and any loaded library are
    // always released.
    CloseHandle(device);
    if (library) FreeLibrary(library);
    return reading;
}

ReadOutcome ReadDockingStation(const Request& request, ItemWalker& items) {
    auto dock = ReadDock();
    // A missing dock device or library gives no instance rather than Undocked.
    if (!dock) return ReadOutcome::NoInstance;
    // The serial is an unsigned 32-bit number whichever request asks.
    std::string serial = std::to_string(dock->serial);
    OfferItems(items, 1, [&](int, IWbemClassObject** out) {
        // Any nonzero dock id counts as Docked.
        return BuildDockingStationInstance(request, out, dock->id != 0 ? "Docked" : "Undocked",
                                           serial);
    });
    return ReadOutcome::Done;
}

ReadOutcome ReadExternalMonitors(const Request& request, ItemWalker& items) {
    MonitorAssetInf table = {};
    {
        std::lock_guard lock(InventoryLock());
        // Returning here releases the lock through lock_guard; a status of 1 gives no instance.
        if (GetMonitorAssetInf(&table) == 1) return ReadOutcome::NoInstance;
    }
    // At most four monitors are offered, and a negative count gives none.
    int count = std::clamp(table.count, 0, 4);
    OfferItems(items, count, [&](int k, IWbemClassObject** out) {
        return BuildExternalMonitorInstance(request, out, Text(table.maker[k]),
                                            Text(table.model[k]), Text(table.serial[k]), k + 1);
    });
    return ReadOutcome::Done;
}

ReadOutcome ReadBluetooth(const Request& request, ItemWalker& items) {
    char description[256] = {}, address[32] = {}, maker[64] = {}, name[64] = {};
    // Each buffer's size is passed with it, and any nonzero status gives no instance.
    if (GetBluetoothInf(description, address, maker, name, sizeof description, sizeof address,
                        sizeof maker, sizeof name) != 0)
        return ReadOutcome::NoInstance;
    OfferItems(items, 1, [&](int, IWbemClassObject** out) {
        return BuildBluetoothInstance(request, out, Text(description), Text(address), Text(maker),
                                      Text(name));
    });
    return ReadOutcome::Done;
}

// ServedClasses returns the rows in this order.
constexpr ServedClass kServedClasses[] = {
    {"Kalvorn_DiskDrive", true, ReadDiskDrives},
    {"Kalvorn_CDROMDrive", true, ReadCDROMDrives},
    {"Kalvorn_SystemEventLog", true, ReadSystemEventLog},
    {"Kalvorn_BatteryPack", true, ReadBatteryPacks},
    {"Kalvorn_LCDPanel", false, ReadLCDPanel},
    {"Kalvorn_DockingStation", false, ReadDockingStation},
    {"Kalvorn_ExternalMonitor", true, ReadExternalMonitors},
    {"Kalvorn_Bluetooth", false, ReadBluetooth},
};

}  // namespace

std::span<const ServedClass> ServedClasses() {
    // A view of the static table that stays valid for the whole run.
    return kServedClasses;
}

const ServedClass* FindServedClass(const char* name) {
    for (const auto& cls : kServedClasses)
        if (std::strcmp(cls.name, name) == 0) return &cls;
    return nullptr;
}

std::mutex& InventoryLock() {
    // Created on first use and shared by every inventory read, so concurrent requests call the
    // inventory exports one at a time.
    static std::mutex lock;
    return lock;
}

}  // namespace kal::extras
