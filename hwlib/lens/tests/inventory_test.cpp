// KALLens's records over machines with no, one, many and more-than-room instances.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hwlib/lens/kal_lens.h"
#include "hwlib/lens/record_fields.h"
#include "hwlib/lens/tests/lens_machines.h"
#include "platform/com/com.h"

namespace {

using namespace kal::lens;
using kal::lens::testing::IdeDisk;
using kal::lens::testing::InventoryMachine;
using plat::testing::ScratchNetwork;

// Every test buffer starts with each byte set to kFill, so a field still holding the pattern was
// never written by the export; kFillLong is that same pattern as it reads back from a 32-bit
// field.
constexpr unsigned char kFill = 0xAB;
constexpr std::int32_t kFillLong = static_cast<std::int32_t>(0xABABABABu);

// Value-initialises n records, then overwrites every byte with kFill, so fields the export skips
// stay recognisable instead of reading as zero.
template <class Record>
std::vector<Record> Buffer(std::size_t n) {
    std::vector<Record> records(n);
    std::memset(records.data(), kFill, n * sizeof(Record));
    return records;
}

// True only when all `size` bytes still hold kFill; a size of 0 gives true.
bool Untouched(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != kFill) return false;
    return true;
}

TEST(RecordFields, RulesOfTheDiskAndDriveFields) {
    // Known interface names map to fixed codes, and an unknown name such as "1394" gives no code,
    // so the caller can leave the field alone.
    EXPECT_EQ(InterfaceCode("IDE"), 5);
    EXPECT_EQ(InterfaceCode("SCSI"), 3);
    EXPECT_EQ(InterfaceCode("USBSTOR"), 16);
    EXPECT_EQ(InterfaceCode("Floppy Disk Interface"), 13);
    EXPECT_EQ(InterfaceCode("1394"), std::nullopt);

    // The drive number comes from the device path; a path without the expected digits gives 0, and
    // a number past 32 bits is clamped to 2147483647.
    EXPECT_EQ(DriveNumber("\\\\.\\PHYSICALDRIVE12"), 12);
    EXPECT_EQ(DriveNumber("\\\\.\\PHYSICALDRIVE0"), 0);
    EXPECT_EQ(DriveNumber("IDE\\CDROM\\5&3A1B2C4&0&1.1.0"), 0);
    EXPECT_EQ(DriveNumber("NODIGIT"), 0);
    EXPECT_EQ(DriveNumber("X99999999999"), 2147483647);

    // The revision is the text between the run of underscores after the model and the underscores
    // that follow it; an ID without that shape gives "".
    EXPECT_EQ(RevisionText("IDE\\CDROMHL-DT-ST_DVD-ROM_GDR8163B________0L23____\\5&3A&0&1.1.0"),
              "0L23");
    EXPECT_EQ(RevisionText("IDE\\CDROMMODEL_____1.00____\\5&1"), "1.00");
    EXPECT_EQ(RevisionText("USBSTOR\\CDROM&VEN_X\\7&1"), "");
    EXPECT_EQ(RevisionText("IDE\\CDROMMODEL______"), "");

    // Bytes are divided by 1024 and truncated, so 80023749120 / 1024 = 78148192.5 gives 78148192.
    // 8001563222016 / 1024 = 7814026584 does not fit in 32 bits and saturates to 0xFFFFFFFF, and
    // so does 2^64. Empty text gives 0.
    EXPECT_EQ(KilobytesOf("3000"), 2u);
    EXPECT_EQ(KilobytesOf("80023749120"), 78148192u);
    EXPECT_EQ(KilobytesOf("8001563222016"), 0xFFFFFFFFu);  // 8 TB: beyond the 32-bit field
    EXPECT_EQ(KilobytesOf("18446744073709551616"), 0xFFFFFFFFu);
    EXPECT_EQ(KilobytesOf(""), 0u);

    EXPECT_EQ(DecimalLong("9729"), 9729);
    // 4294967296 is beyond int32 and is clamped to 2147483647 rather than wrapping.
    EXPECT_EQ(DecimalLong("4294967296"), 2147483647);
}

using InventoryTest = kal::lens::testing::InventoryFixture;

TEST_F(InventoryTest, OneIdeDiskAndOneDriveGiveTwoDiskRecords) {
    Use(IdeDisk(0) +
        R"(instance of Win32_CDROMDrive { DeviceID = "IDE\\CDROMLITE-ON_LTR-52246S______6S0F____\\5&3A1B2C4&0&1.0.1";
             Caption = "LITE-ON LTR-52246S"; MediaLoaded = FALSE; SCSILogicalUnit = 2; Size = NULL; };)");
    auto records = Buffer<CIMData_Disk>(4);
    // The count starts at -1, so a passing assertion proves the export wrote it.
    std::int32_t count = -1;
    ASSERT_EQ(GetCIMData_Disks(records.data(), &count), 0);
    ASSERT_EQ(count, 2);

    const CIMData_Disk& disk = records[0];
    EXPECT_EQ(disk.recordNumber, 1);
    EXPECT_STREQ(disk.caption, "ST380011A");
    EXPECT_EQ(disk.interfaceCode, 5);
    EXPECT_EQ(disk.mediaLoaded, 1);
    EXPECT_EQ(disk.value180, -1);
    EXPECT_EQ(disk.driveNumber, 0);
    EXPECT_EQ(disk.scsiLogicalUnit, 0);
    EXPECT_EQ(disk.totalCylinders, 9729);
    EXPECT_EQ(disk.sectorsPerTrack, 63);
    EXPECT_EQ(disk.totalHeads, 255);
    EXPECT_EQ(disk.bytesPerSector, 512);
    // 80023749120 bytes from the disk's Size, truncated to kilobytes as in the conversion test
    // above.
    EXPECT_EQ(disk.sizeKB, 78148192u);
    EXPECT_STREQ(disk.pnpPrefix, "IDE");
    EXPECT_STREQ(disk.text144, "");
    // No device behind the path: kind and partitions stay as the caller had them.
    EXPECT_EQ(disk.driveKind, kFillLong);
    EXPECT_EQ(disk.partitionCount, kFillLong);

    // Drive records follow the disk records and continue their numbering, so the first drive after
    // one disk is record 2 in both number fields.
    const CIMData_Disk& drive = records[1];
    EXPECT_EQ(drive.recordNumber, 2);
    EXPECT_EQ(drive.recordNumberAgain, 2);
    EXPECT_EQ(drive.driveKind, 8);
    EXPECT_EQ(drive.interfaceCode, 5);
    EXPECT_EQ(drive.mediaLoaded, 0);
    EXPECT_EQ(drive.value180, 1);
    EXPECT_EQ(drive.driveNumber, 1);
    EXPECT_EQ(drive.scsiLogicalUnit, 2);
    // The drive's Size is NULL, which gives 0 kilobytes.
    EXPECT_EQ(drive.sizeKB, 0u);
    EXPECT_EQ(drive.partitionCount, 1);
    // A drive record leaves caption and PnP prefix unwritten even though the instance has a
    // Caption.
    EXPECT_TRUE(Untouched(drive.caption, sizeof drive.caption));
    EXPECT_TRUE(Untouched(drive.pnpPrefix, sizeof drive.pnpPrefix));
    // Only `count` records are written; the slot after them keeps the fill.
    EXPECT_TRUE(Untouched(&records[2], sizeof(CIMData_Disk)));
}

// NULL properties are handled field by field: the caption and an unknown interface keep the
// caller's bytes, MediaLoaded still gives 1, SCSILogicalUnit gives 65535, the geometry gives 0,
// and a missing PNPDeviceID gives an empty prefix.
TEST_F(InventoryTest, NullAndUnknownDiskPropertiesKeepTheirRules) {
    Use(R"(instance of Win32_DiskDrive { DeviceID = "\\\\.\\PHYSICALDRIVE12"; Caption = NULL;
             InterfaceType = "1394"; MediaLoaded = NULL; PNPDeviceID = NULL; SCSILogicalUnit = NULL;
             TotalCylinders = NULL; SectorsPerTrack = NULL; TotalHeads = NULL; BytesPerSector = NULL;
             Size = "3000"; };)");
    auto records = Buffer<CIMData_Disk>(1);
    std::int32_t count = 0;
    ASSERT_EQ(GetCIMData_DisksforParts(records.data(), &count), 0);
    ASSERT_EQ(count, 1);
    const CIMData_Disk& r = records[0];
    EXPECT_TRUE(Untouched(r.caption, sizeof r.caption));
    EXPECT_EQ(r.interfaceCode, kFillLong);
    EXPECT_EQ(r.mediaLoaded, 1);
    EXPECT_EQ(r.driveNumber, 12);
    // A NULL logical unit is written as 65535, not left as the fill.
    EXPECT_EQ(r.scsiLogicalUnit, 65535);
    EXPECT_EQ(r.totalCylinders, 0);
    EXPECT_EQ(r.sectorsPerTrack, 0);
    EXPECT_EQ(r.bytesPerSector, 0);
    EXPECT_EQ(r.sizeKB, 2u);
    EXPECT_STREQ(r.pnpPrefix, "");
}

TEST_F(InventoryTest, DiskCountsOverBatchesAndTheCallersRoom) {
    // disks is how many instances the machine gets, room is the capacity passed to the export, and
    // result and count are what it must return.
    struct Case {
        int disks;
        std::uint32_t room;
        std::int32_t result;
        std::int32_t count;
    } cases[] = {
        {0, 26, 1, 0},   {1, 26, 0, 1}, {23, 26, 0, 23},
        {30, 26, 0, 26},  // more than the room: the buffer is filled and no further
        {10, 10, 0, 10},  // exactly one batch
    };
    for (const auto& c : cases) {
        std::string instances;
        // Each disk gets a distinct caption, so the loop below can check that records come out in
        // enumeration order.
        for (int i = 0; i < c.disks; ++i) instances += IdeDisk(i, "DISK" + std::to_string(i));
        Use(instances);
        // One record past the room is allocated so that writing beyond the room shows up at the
        // end.
        auto records = Buffer<CIMData_Disk>(c.room + 1);
        std::int32_t count = -1;
        // A machine with no disks returns 1 with count 0; any disk at all gives 0.
        EXPECT_EQ(GetCIMData_DisksforPartsEx(records.data(), c.room, &count), c.result) << c.disks;
        EXPECT_EQ(count, c.count) << c.disks;
        for (std::int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(records[static_cast<std::size_t>(i)].recordNumber, i + 1);
            EXPECT_EQ(records[static_cast<std::size_t>(i)].caption, "DISK" + std::to_string(i));
        }
        EXPECT_TRUE(Untouched(&records[c.room], sizeof(CIMData_Disk))) << c.disks;
    }
}

// Disks and drives fill one buffer against one room: with two disks, two drives and room 3, the
// third record is the first drive and the fourth slot stays untouched.
TEST_F(InventoryTest, DisksAndDrivesShareTheRoom) {
    Use(IdeDisk(0) + IdeDisk(1) +
        R"(instance of Win32_CDROMDrive { DeviceID = "IDE\\CDROM_A\\1"; };
           instance of Win32_CDROMDrive { DeviceID = "IDE\\CDROM_B\\2"; };)");
    auto records = Buffer<CIMData_Disk>(4);
    std::int32_t count = 0;
    ASSERT_EQ(GetCIMData_DisksEx(records.data(), 3, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(records[2].driveKind, 8);
    EXPECT_TRUE(Untouched(&records[3], sizeof(CIMData_Disk)));
}

TEST_F(InventoryTest, FailuresLeaveTheCountAtZero) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {{"wmi.fail", "Win32_DiskDrive", "blanket"},
                 {"wmi.fail", "Win32_DiskDrive", "after 0"},
                 {"wmi.missing", "Win32_DiskDrive", "yes"},
                 {"wmi.deny", "Win32_DiskDrive", "read"},
                 {"wmi", "access", "deny"},
                 {"wmi.missing", "Win32_CDROMDrive", "yes"}};
    for (const auto& c : cases) {
        // Use returns the fresh machine, so the fault is set on the machine the export is about to
        // read.
        Use(IdeDisk(0) + IdeDisk(1) + IdeDisk(2))->SetSetting(c.section, c.key, c.value);
        auto records = Buffer<CIMData_Disk>(4);
        std::int32_t count = -1;
        EXPECT_EQ(GetCIMData_Disks(records.data(), &count), 1) << c.key;
        EXPECT_EQ(count, 0) << c.key;
    }
    // The disk records written before the drives failed stay in the buffer.
    auto records = Buffer<CIMData_Disk>(4);
    // This runs on the last machine of the loop, where the disks are read and then the missing
    // drive class fails the call.
    std::int32_t count = -1;
    EXPECT_EQ(GetCIMData_Disks(records.data(), &count), 1);
    // The count is 0, but the third disk record was already written with its number.
    EXPECT_EQ(records[2].recordNumber, 3);
}

// An enumeration that breaks off keeps what it read; only the disks need their enumerator's
// blanket.
TEST_F(InventoryTest, BrokenOffEnumerationsAndRefusedBlankets) {
    // Selects which export a case calls and which buffer it fills.
    enum Export { Disks, DisksforParts, Drives, Processors };
    struct Case {
        const char* cls;
        const char* fault;  // [wmi.fail]
        Export read;
        std::int32_t result, count;
    } cases[] = {
        {"Win32_DiskDrive", "after 2", Disks, 0, 4},  // two disks, then the two drives
        {"Win32_DiskDrive", "after 2", DisksforParts, 0, 2},
        {"Win32_CDROMDrive", "after 1", Disks, 0, 4},
        {"Win32_CDROMDrive", "after 0", Disks, 0, 3},
        {"Win32_CDROMDrive", "after 1", Drives, 0, 1},
        {"Win32_Processor", "after 1", Processors, 0, 1},
        {"Win32_CDROMDrive", "blanket", Disks, 0, 5},
        {"Win32_CDROMDrive", "blanket", Drives, 0, 2},
        {"Win32_Processor", "blanket", Processors, 0, 2},
    };
    for (const auto& c : cases) {
        Use(IdeDisk(0) + IdeDisk(1) + IdeDisk(2) +
            R"(instance of Win32_CDROMDrive { DeviceID = "IDE\\CDROM_A\\1"; Caption = "A"; };
               instance of Win32_CDROMDrive { DeviceID = "IDE\\CDROM_B\\2"; Caption = "B"; };
               instance of Win32_Processor { DeviceID = "CPU0"; Name = "CPU0"; };
               instance of Win32_Processor { DeviceID = "CPU1"; Name = "CPU1"; };)")
            ->SetSetting("wmi.fail", c.cls, c.fault);
        std::int32_t count = -1;
        auto disks = Buffer<CIMData_Disk>(8);
        auto drives = Buffer<CIMData_CDROM>(4);
        auto processors = Buffer<CIMData_Processor>(4);
        // The count is shared, and each export writes into the buffer of its own record type.
        std::int32_t result = c.read == Disks ? GetCIMData_Disks(disks.data(), &count)
                              : c.read == DisksforParts
                                  ? GetCIMData_DisksforParts(disks.data(), &count)
                              : c.read == Drives ? GetCIMData_CDROMOfParts(drives.data(), &count)
                                                 : GetCIMData_Processor(processors.data(), &count);
        EXPECT_EQ(result, c.result) << c.cls << " " << c.fault << " " << c.read;
        EXPECT_EQ(count, c.count) << c.cls << " " << c.fault << " " << c.read;
        // A count above the three disks means the last record is a drive, numbered like the rest.
        if (c.read == Disks && count > 3) {  // the last record is a drive's
            EXPECT_EQ(disks[static_cast<std::size_t>(count - 1)].recordNumber, count);
            EXPECT_EQ(disks[static_cast<std::size_t>(count - 1)].driveKind, 8);
        }
    }
}

// A drive record takes its caption from Caption and its revision from the DeviceID. A NULL Caption
// writes "" here, while a disk record leaves its caption unwritten.
TEST_F(InventoryTest, DriveRecordsTakeCaptionAndRevision) {
    Use(R"(instance of Win32_CDROMDrive { DeviceID = "IDE\\CDROMHL-DT-ST_DVD-ROM_GDR8163B________0L23____\\5&3A1B2C4&0&1.1.0";
             Caption = "HL-DT-ST DVD-ROM GDR8163B"; };
           instance of Win32_CDROMDrive { DeviceID = "USBSTOR\\CDROM&VEN_X\\7&1"; Caption = NULL; };)");
    auto records = Buffer<CIMData_CDROM>(6);
    std::int32_t count = 0;
    ASSERT_EQ(GetCIMData_CDROMOfPartsEx(records.data(), 6, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0].recordNumber, 1);
    EXPECT_STREQ(records[0].caption, "HL-DT-ST DVD-ROM GDR8163B");
    // Every drive record here gets device type 2 and an empty serial number.
    EXPECT_EQ(records[0].deviceType, 2);
    EXPECT_STREQ(records[0].serialNumber, "");
    EXPECT_STREQ(records[0].revision, "0L23");
    EXPECT_STREQ(records[1].caption, "");
    EXPECT_STREQ(records[1].revision, "");
}

TEST_F(InventoryTest, ProcessorsUpToTheRoom) {
    std::string instances;
    // Six identical processors against a room of 4 show that the export stops at the room.
    for (int i = 0; i < 6; ++i)
        instances += "instance of Win32_Processor { DeviceID = \"CPU" + std::to_string(i) +
                     "\"; Name = \"Intel(R) Pentium(R) M processor 1.60GHz\"; Caption = \"x86 "
                     "Family 6 Model 13\"; Version = NULL; Revision = 3334; MaxClockSpeed = 1600; "
                     "CurrentClockSpeed = 598; L2CacheSize = 2048; ExtClock = 133; };\n";
    Use(instances);
    auto records = Buffer<CIMData_Processor>(5);
    std::int32_t count = 0;
    ASSERT_EQ(GetCIMData_ProcessorEx(records.data(), 4, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(records[3].name, "Intel(R) Pentium(R) M processor 1.60GHz");
    // A NULL Version gives "", and the integer Revision 3334 is written as the text "3334".
    EXPECT_STREQ(records[3].version, "");
    EXPECT_STREQ(records[3].revision, "3334");
    EXPECT_EQ(records[3].maxClockSpeed, 1600);
    EXPECT_EQ(records[3].currentClockSpeed, 598);
    EXPECT_EQ(records[3].extClock, 133);
    EXPECT_TRUE(Untouched(&records[4], sizeof(CIMData_Processor)));

    // A machine with no processor instances returns 1 with count 0, like the empty disk case.
    Use("");
    count = -1;
    EXPECT_EQ(GetCIMData_Processor(records.data(), &count), 1);
    EXPECT_EQ(count, 0);
}

// COM is initialised for the call and left as the call found it.
TEST_F(InventoryTest, ComIsLeftAsFound) {
    Use(IdeDisk(0));
    auto records = Buffer<CIMData_Disk>(1);
    std::int32_t count = 0;
    // The test requires a thread without COM, so it can prove that the export's own initialisation
    // is undone.
    ASSERT_FALSE(plat::com::ThreadInitialized());
    EXPECT_EQ(GetCIMData_DisksforParts(records.data(), &count), 0);
    EXPECT_FALSE(plat::com::ThreadInitialized());

    // For each mode the caller already holds an apartment, and the export must neither leave an
    // extra reference nor change the mode.
    for (win::DWORD mode : {win::COINIT_APARTMENTTHREADED, win::COINIT_MULTITHREADED}) {
        {
            plat::com::Apartment apartment(mode);
            EXPECT_EQ(GetCIMData_DisksforParts(records.data(), &count), 0) << mode;
            EXPECT_TRUE(plat::com::ThreadInitialized()) << mode;
            // Still the caller's mode: the same mode is answered S_FALSE.
            EXPECT_EQ(win::CoInitializeEx(nullptr, mode), win::S_FALSE) << mode;
            // Balances the CoInitializeEx just above, so the Apartment's destructor leaves the
            // thread uninitialised.
            win::CoUninitialize();
        }
        // Once the caller's Apartment has gone, nothing from the export keeps COM alive on the
        // thread.
        EXPECT_FALSE(plat::com::ThreadInitialized()) << mode;
    }
}

// The drive behind a disk record: its recognised partitions and whether its media is fixed.
TEST_F(InventoryTest, PartitionsAndKindFromTheDrive) {
    // One drive.ini partition section; its start is n * 32256, so sections differ by number and
    // offset.
    auto partition = [](int n, bool recognized) {
        return "[partition" + std::to_string(n) +
               "]\ntype = 0x07\nstart = " + std::to_string(n * 32256) +
               "\nlength = 1000000\nrecognized = " + (recognized ? "yes" : "no") + "\n";
    };
    // Geometry with the given media type, then the recognised partitions numbered first and the
    // unrecognised ones after them.
    auto disk = [&](int media, int recognized, int unrecognized) {
        std::string text = "[geometry]\ncylinders = 9729\nmedia_type = " + std::to_string(media) +
                           "\ntracks_per_cylinder = 255\nsectors_per_track = 63\n"
                           "bytes_per_sector = 512\n";
        int n = 0;
        for (int i = 0; i < recognized; ++i) text += partition(++n, true);
        for (int i = 0; i < unrecognized; ++i) text += partition(++n, false);
        return text;
    };
    struct Case {
        const char* name;
        const char* device;  // the device's machine.ini word; null: not declared
        std::string file;    // devices/PhysicalDrive0/drive.ini; empty: none
        const char* fail;    // [devices.fail]
        std::int32_t kind;
        std::int32_t partitions;
    } cases[] = {
        {"three of four recognised", "present", disk(12, 3, 1), nullptr, 3, 3},
        {"removable media", "present", disk(11, 1, 0), nullptr, 2, 1},
        {"24 entries fit", "present", disk(12, 20, 4), nullptr, 3, 20},
        {"25 entries do not fit", "present", disk(12, 25, 0), nullptr, 3, kFillLong},
        {"no media", "present", "", nullptr, 2, kFillLong},
        {"requests fail", "present", disk(12, 2, 0), "all", 2, kFillLong},
        {"no device", nullptr, disk(12, 2, 0), nullptr, kFillLong, kFillLong},
        {"device refused", "denied", disk(12, 2, 0), nullptr, kFillLong, kFillLong},
    };
    for (const auto& c : cases) {
        auto m = Use(IdeDisk(0));
        if (c.device) m->SetSetting("devices", "PhysicalDrive0", c.device);
        if (c.fail) m->SetSetting("devices.fail", "PhysicalDrive0", c.fail);
        // The "no media" case writes no drive.ini at all.
        if (!c.file.empty()) net_.WriteFile(m, "devices/PhysicalDrive0/drive.ini", c.file);
        auto records = Buffer<CIMData_Disk>(1);
        std::int32_t count = 0;
        // Every case returns 0: problems with the drive behind the record only leave fields
        // unwritten.
        ASSERT_EQ(GetCIMData_DisksforParts(records.data(), &count), 0) << c.name;
        EXPECT_EQ(records[0].driveKind, c.kind) << c.name;
        EXPECT_EQ(records[0].partitionCount, c.partitions) << c.name;
    }
}

// The sample desktop: two disks (three recognised partitions on the first), then its drives.
TEST(SampleMachines, DesktopDisksAndDrives) {
    ScratchNetwork net;
    // Copies the sample machine into a fresh scratch network and makes it the machine the exports
    // read.
    net.CopyMachine(plat::testing::SourcePath("samples/network/DT-LAB02"), "DT-LAB02");
    net.UseMachine("DT-LAB02");
    auto records = Buffer<CIMData_Disk>(26);
    std::int32_t count = 0;
    ASSERT_EQ(GetCIMData_Disks(records.data(), &count), 0);
    // The desktop's two disks followed by its two drives.
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(records[0].caption, "SAMSUNG HD501LJ");
    EXPECT_EQ(records[0].driveKind, 3);
    EXPECT_EQ(records[0].partitionCount, 3);
    EXPECT_EQ(records[1].driveNumber, 1);
    EXPECT_EQ(records[1].partitionCount, 1);
    EXPECT_EQ(records[2].driveKind, 8);
    EXPECT_EQ(records[3].sizeKB, 665600u);
}

}  // namespace
