// Physical drives and the 9x SMART driver: geometry and partition table from drive.ini, SMART
// and IDENTIFY requests from recorded drives (testdata/smart/, LGPL-2.1+, from
// Rupan/libatasmart).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/devices/devices.h"
#include "platform/devices/disk.h"
#include "platform/devices/io.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;
using plat::testing::TestDataPath;

// A recorded drive whose pages IDFY, SMDT and SMTH the replies must carry.
constexpr const char* kSeagate = "smart/ST9160821AS--3.CLH.skdump";

// Partition 1 starts after 63 sectors of 512 bytes, at 32256. Partition 2 starts right after it,
// at 32256 + 20974431744 = 20974464000. This text goes into drive.ini after its [ide] section.
constexpr const char* kGeometryAndLayout = R"(
[geometry]
cylinders = 9729
media_type = 12
tracks_per_cylinder = 255
sectors_per_track = 63
bytes_per_sector = 512

[layout]
signature = 0x6D1A2B3C

[partition1]
type = 0x07
start = 32256
length = 20974431744
hidden_sectors = 63
boot = yes
recognized = yes

[partition2]
type = 0x0F
start = 20974464000
length = 59046818304
recognized = no
)";

// Reads a file byte for byte; a file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies sizeof(T) bytes at `offset`, whatever their alignment in the vector, as the reply
// structures lay their fields out.
template <class T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

class Disks : public ::testing::Test {
  protected:
    void SetUp() override {
        m_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
    }
    // Rewrites machine.ini as a whole, so each call replaces the OS and the declared devices that
    // an earlier call set.
    void Os(const std::string& os, const std::string& devices) {
        net_.WriteFile(m_, "machine.ini", "[identity]\nos = " + os + "\n[devices]\n" + devices);
    }
    // The recording always goes to drive.skdump. drive.ini is written only when there is something
    // for it, and it starts with [ide], so `ide` lines land there and `rest` adds sections after
    // them.
    void Drive(int unit, const std::string& skdump, const std::string& ide = "",
               const std::string& rest = "") {
        std::string folder = "devices/PhysicalDrive" + std::to_string(unit) + "/";
        net_.WriteFile(m_, folder + "drive.skdump", skdump);
        if (!ide.empty() || !rest.empty())
            net_.WriteFile(m_, folder + "drive.ini", "[ide]\n" + ide + rest);
    }
    HANDLE Open(const char* path, DWORD disposition = OPEN_EXISTING) {
        return CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, disposition, 0, nullptr);
    }
    // Checks that the version block reports ATA and ATAPI identify and SMART commands, and returns
    // the device map, in which the tests expect bit n for a drive at IDE position n.
    static BYTE Map(HANDLE h) {
        GETVERSIONINPARAMS v{};
        DWORD returned = 0;
        EXPECT_TRUE(
            DeviceIoControl(h, SMART_GET_VERSION, nullptr, 0, &v, sizeof v, &returned, nullptr));
        EXPECT_EQ(returned, sizeof v);
        EXPECT_EQ(v.fCapabilities, DWORD{CAP_ATA_ID_CMD | CAP_ATAPI_ID_CMD | CAP_SMART_CMD});
        return v.bIDEDeviceMap;
    }
    // Sends a receive-data command; the reply, empty when the call failed.
    static std::vector<BYTE> Receive(HANDLE h, BYTE position, BYTE command, BYTE feature,
                                     DWORD outSize = 528) {
        SENDCMDINPARAMS in{};
        in.cBufferSize = 512;
        // The IDE registers in order: feature, sector count, sector number, cylinder low and high,
        // drive/head, command.
        in.irDriveRegs = {feature, 1, 1, SMART_CYL_LOW, SMART_CYL_HI, 0xA0, command, 0};
        in.bDriveNumber = position;
        std::vector<BYTE> out(outSize);
        DWORD returned = 0;
        // sizeof in - 1 leaves out the one-byte buffer the structure ends with, which gives the
        // 32-byte header. A 528-byte reply is a 16-byte header followed by the 512-byte page.
        if (!DeviceIoControl(h, SMART_RCV_DRIVE_DATA, &in, sizeof in - 1, out.data(), outSize,
                             &returned, nullptr))
            return {};
        out.resize(returned);
        return out;
    }
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr m_;
};

TEST_F(Disks, RepliesCarryTheRecordedPages) {
    Os("XP", "PhysicalDrive0 = present\n");
    std::string skdump = ReadText(TestDataPath(kSeagate));
    Drive(0, skdump);
    auto pages = plat::devices::ReadRecording(TestDataPath(kSeagate));
    HANDLE h = Open("\\\\.\\PhysicalDrive0");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Map(h), 0x01);
    struct Case {
        BYTE command, feature;
        const char* page;
    } cases[] = {{ID_CMD, 0, "IDFY"},
                 {SMART_CMD, READ_ATTRIBUTES, "SMDT"},
                 {SMART_CMD, READ_THRESHOLDS, "SMTH"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        auto reply = Receive(h, 0, c.command, c.feature);
        ASSERT_EQ(reply.size(), 528u);
        // The reply's first field, its buffer size, read little-endian.
        EXPECT_EQ(reply[0] | reply[1] << 8, 512);
        EXPECT_TRUE(std::equal(reply.begin() + 16, reply.end(), pages[c.page].begin()));
    }
    // A feature the drive does not know, a reply buffer too small.
    EXPECT_TRUE(Receive(h, 0, SMART_CMD, 0xD5).empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_TRUE(Receive(h, 0, SMART_CMD, READ_ATTRIBUTES, 527).empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    CloseHandle(h);
}

// The provider's IDENTIFY request goes to \\.\PHYSICALDRIVEn with drive number 0 whatever the
// drive's place on the bus: the disk driver answers for its own drive.
TEST_F(Disks, IdentifyReachesTheHandlesDriveWhateverItsDriveNumber) {
    Os("XP", "PhysicalDrive1 = present\n");
    std::string skdump = ReadText(TestDataPath(kSeagate));
    Drive(1, skdump, "position = 2\n");
    auto identify = plat::devices::ReadRecording(TestDataPath(kSeagate))["IDFY"];
    HANDLE h = CreateFile("\\\\.\\PHYSICALDRIVE1", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                          nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SENDCMDINPARAMS in{};
    in.cBufferSize = IDENTIFY_BUFFER_SIZE;
    // Feature register 2 and drive number 0, which in{} leaves zero. The drive at position 2
    // answers through its own handle all the same, and 32 is again the header size.
    in.irDriveRegs = {2, 0, 0, 0, 0, 0xA0, ID_CMD, 0};
    std::vector<BYTE> out(528);
    DWORD returned = 0;
    ASSERT_TRUE(
        DeviceIoControl(h, SMART_RCV_DRIVE_DATA, &in, 32, out.data(), 528, &returned, nullptr));
    EXPECT_EQ(returned, 528u);
    EXPECT_TRUE(std::equal(out.begin() + 16, out.end(), identify.begin()));
    CloseHandle(h);
}

// Drive 0 sits at position 0 (map 0x01) and drive 1 at position 3 (0x08). ATAPI drive 2 gives
// 0x44, and drive 5 is off the bus (0x00). On 98, SMARTVSD answers for the whole bus with the OR
// of these: 0x01 | 0x08 | 0x44 = 0x4D.
TEST_F(Disks, DeviceMapOfOneDriveOrOfTheWholeBus) {
    std::string skdump = ReadText(TestDataPath(kSeagate));
    Drive(0, skdump);
    Drive(1, skdump, "position = 3\n");
    Drive(2, "", "atapi = yes\n");
    Drive(5, skdump, "position = none\n");
    // machine.ini is written after the drive folders. Drive 0 is not declared, yet the SMARTVSD
    // map on 98 still counts it.
    Os("XP", "PhysicalDrive1 = present\nPhysicalDrive2 = present\nPhysicalDrive5 = present\n");
    HANDLE h = Open("\\\\.\\PhysicalDrive1");
    EXPECT_EQ(Map(h), 0x08);
    CloseHandle(h);
    h = Open("\\\\.\\PhysicalDrive2");
    EXPECT_EQ(Map(h), 0x44);
    EXPECT_TRUE(Receive(h, 2, ID_CMD, 0).empty());  // an ATAPI device aborts IDENTIFY DEVICE
    CloseHandle(h);
    h = Open("\\\\.\\PhysicalDrive5");  // off the IDE bus: no SMART
    EXPECT_EQ(Map(h), 0x00);
    EXPECT_TRUE(Receive(h, 0, ID_CMD, 0).empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(h);

    Os("98", "SMARTVSD = present\n");
    h = CreateFile("\\\\.\\SMARTVSD", 0, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Map(h), 0x4D);
    // SMARTVSD picks the drive by bDriveNumber, and position 3 holds drive 1.
    EXPECT_EQ(Receive(h, 3, SMART_CMD, READ_ATTRIBUTES).size(), 528u);
    EXPECT_TRUE(Receive(h, 1, SMART_CMD, READ_ATTRIBUTES).empty());  // no drive at position 1
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DWORD returned = 0;
    std::vector<BYTE> out(24);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, out.data(), 24,
                                 &returned, nullptr));  // the SMART driver is no disk
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    CloseHandle(h);
}

TEST_F(Disks, LayoutAndGeometryFromTheDrivesFile) {
    Os("XP", "PhysicalDrive0 = present\nPhysicalDrive1 = present\n");
    Drive(0, ReadText(TestDataPath(kSeagate)), "", kGeometryAndLayout);
    Drive(1, ReadText(TestDataPath(kSeagate)));
    HANDLE drive = Open("\\\\.\\PHYSICALDRIVE0");
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);

    // Filled with 0xAB so the test can see which bytes a reply leaves alone.
    std::vector<std::uint8_t> out(1024, 0xAB);
    DWORD bytes = 0;
    // 24 bytes: cylinders as a 64-bit count, then media type, tracks per cylinder, sectors per
    // track and bytes per sector.
    ASSERT_TRUE(DeviceIoControl(drive, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, out.data(), 24,
                                &bytes, nullptr));
    EXPECT_EQ(bytes, 24u);
    EXPECT_EQ(At<std::int64_t>(out, 0), 9729);
    EXPECT_EQ(At<DWORD>(out, 8), 12u);
    EXPECT_EQ(At<DWORD>(out, 12), 255u);
    EXPECT_EQ(At<DWORD>(out, 16), 63u);
    EXPECT_EQ(At<DWORD>(out, 20), 512u);

    ASSERT_TRUE(DeviceIoControl(drive, IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, out.data(),
                                static_cast<DWORD>(out.size()), &bytes, nullptr));
    // An 8-byte header of partition count and signature, then 32 bytes per partition: start,
    // length, hidden sectors and number, then type, boot and recognised flags at offsets 24 to 26.
    EXPECT_EQ(bytes, 8u + 2 * 32);
    EXPECT_EQ(At<DWORD>(out, 0), 2u);
    EXPECT_EQ(At<DWORD>(out, 4), 0x6D1A2B3Cu);
    EXPECT_EQ(At<std::int64_t>(out, 8), 32256);
    EXPECT_EQ(At<std::int64_t>(out, 16), 20974431744);
    EXPECT_EQ(At<DWORD>(out, 8 + 16), 63u);  // hidden sectors
    EXPECT_EQ(At<DWORD>(out, 8 + 20), 1u);   // partition number
    EXPECT_EQ(out[8 + 24], 0x07);
    EXPECT_EQ(out[8 + 25], 1);  // boot
    EXPECT_EQ(out[8 + 26], 1);  // recognised
    EXPECT_EQ(out[40 + 24], 0x0F);
    // Partition 2 is unrecognised, and its number reads 0.
    EXPECT_EQ(At<DWORD>(out, 40 + 20), 0u);
    EXPECT_EQ(out[40 + 26], 0);
    // 8 + 2 * 32 = 72 is the first byte past the reply, still 0xAB as the caller left it.
    EXPECT_EQ(out[72], 0xAB);  // beyond the reply
    CloseHandle(drive);

    // 8 + 32 bytes hold only one partition of the two, 23 is one byte short of the geometry, and
    // 0x7C0F0 is a code the disk does not know.
    struct Case {
        const char* device;
        DWORD code;
        DWORD size;
        LONG error;
    } failures[] = {
        {"\\\\.\\PHYSICALDRIVE0", IOCTL_DISK_GET_DRIVE_LAYOUT, 8 + 32, ERROR_INSUFFICIENT_BUFFER},
        {"\\\\.\\PHYSICALDRIVE0", IOCTL_DISK_GET_DRIVE_GEOMETRY, 23, ERROR_INSUFFICIENT_BUFFER},
        {"\\\\.\\PHYSICALDRIVE0", 0x7C0F0, 24, ERROR_INVALID_FUNCTION},
        // No [geometry]: a drive without media, even with a recording.
        {"\\\\.\\PHYSICALDRIVE1", IOCTL_DISK_GET_DRIVE_GEOMETRY, 24, ERROR_NOT_READY},
        {"\\\\.\\PHYSICALDRIVE1", IOCTL_DISK_GET_DRIVE_LAYOUT, 1024, ERROR_NOT_READY},
    };
    for (const auto& c : failures) {
        HANDLE h = CreateFile(c.device, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // Cleared so that the error checked is the call's own.
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(h, c.code, nullptr, 0, out.data(), c.size, &bytes, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.device << " " << c.code;
        CloseHandle(h);
    }
}

TEST_F(Disks, MalformedDriveFilesAnswerNothing) {
    std::string skdump = ReadText(TestDataPath(kSeagate));
    // Each case breaks one thing: the recording cut by one byte, a page shorter than 512 bytes, an
    // unknown refuse value, position 4, a non-numeric cylinder count, or a boot flag that is
    // neither yes nor no. The page case gives its length, 12, so that the zero bytes inside it are
    // kept rather than ending the string.
    struct Case {
        const char* name;
        std::string skdump, ini;
        DWORD code;
    } cases[] = {
        {"chunk cut short", skdump.substr(0, skdump.size() - 1), "", SMART_GET_VERSION},
        {"page not 512 bytes",
         std::string("IDFY\0\0\0\x04"
                     "abcd",
                     12),
         "", SMART_GET_VERSION},
        {"unknown refusal", skdump, "refuse = eject\n", SMART_GET_VERSION},
        {"position out of range", skdump, "position = 4\n", SMART_GET_VERSION},
        {"malformed cylinders", skdump, "[geometry]\ncylinders = many\n",
         IOCTL_DISK_GET_DRIVE_GEOMETRY},
        {"malformed boot flag", skdump,
         "[geometry]\ncylinders = 1\n[partition1]\ntype = 7\nboot = maybe\n",
         IOCTL_DISK_GET_DRIVE_LAYOUT},
    };
    Os("XP", "PhysicalDrive0 = present\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // c.ini goes in as `ide`, so an empty one writes no drive.ini.
        Drive(0, c.skdump, c.ini);
        HANDLE h = Open("\\\\.\\PhysicalDrive0");
        std::vector<BYTE> out(1024);
        DWORD returned = 0;
        EXPECT_FALSE(DeviceIoControl(h, c.code, nullptr, 0, out.data(),
                                     static_cast<DWORD>(out.size()), &returned, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
        CloseHandle(h);
        // Removing drive.ini keeps one case's settings from reaching a later case that writes
        // none.
        std::filesystem::remove(m_->DataPath("devices/PhysicalDrive0/drive.ini"));
    }
}

}  // namespace
