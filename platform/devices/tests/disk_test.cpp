// Physical drives answer layout and geometry requests from devices/PhysicalDriveN/disk.ini.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/devices/io.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;

constexpr DWORD kGeometry = 0x70000;
constexpr DWORD kLayout = 0x7400C;

constexpr const char* kDisk = R"([geometry]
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

template <class T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(PhysicalDrive, LayoutAndGeometryFromTheDrivesFile) {
    plat::testing::ScratchNetwork net;
    auto m = net.AddMachine("DT");
    m->SetSetting("devices", "PhysicalDrive0", "present");
    m->SetSetting("devices", "PhysicalDrive1", "present");
    net.WriteFile(m, "devices/PhysicalDrive0/disk.ini", kDisk);
    net.UseMachine("DT");
    HANDLE drive =
        CreateFile("\\\\.\\PHYSICALDRIVE0", GENERIC_READ | GENERIC_WRITE,
                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);

    std::vector<std::uint8_t> out(8 + 24 * 32, 0xAB);
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(drive, kGeometry, nullptr, 0, out.data(), 24, &bytes, nullptr));
    EXPECT_EQ(bytes, 24u);
    EXPECT_EQ(At<std::int64_t>(out, 0), 9729);
    EXPECT_EQ(At<DWORD>(out, 8), 12u);
    EXPECT_EQ(At<DWORD>(out, 12), 255u);
    EXPECT_EQ(At<DWORD>(out, 16), 63u);
    EXPECT_EQ(At<DWORD>(out, 20), 512u);

    ASSERT_TRUE(DeviceIoControl(drive, kLayout, nullptr, 0, out.data(),
                                static_cast<DWORD>(out.size()), &bytes, nullptr));
    EXPECT_EQ(bytes, 8u + 2 * 32);
    EXPECT_EQ(At<DWORD>(out, 0), 2u);
    EXPECT_EQ(At<DWORD>(out, 4), 0x6D1A2B3Cu);
    EXPECT_EQ(At<std::int64_t>(out, 8), 32256);
    EXPECT_EQ(At<DWORD>(out, 8 + 20), 1u);  // partition number
    EXPECT_EQ(out[8 + 24], 0x07);
    EXPECT_EQ(out[8 + 25], 1);  // boot
    EXPECT_EQ(out[8 + 26], 1);  // recognised
    EXPECT_EQ(out[40 + 24], 0x0F);
    EXPECT_EQ(out[40 + 26], 0);
    EXPECT_EQ(out[72], 0xAB);  // beyond the reply

    struct Case {
        const char* device;
        DWORD code;
        DWORD size;
        LONG error;
    } failures[] = {
        {"\\\\.\\PHYSICALDRIVE0", kLayout, 8 + 32, ERROR_INSUFFICIENT_BUFFER},
        {"\\\\.\\PHYSICALDRIVE0", kGeometry, 23, ERROR_INSUFFICIENT_BUFFER},
        {"\\\\.\\PHYSICALDRIVE0", 0x7C0F0, 24, ERROR_INVALID_FUNCTION},
        {"\\\\.\\PHYSICALDRIVE1", kGeometry, 24, ERROR_NOT_READY},  // no file: no media
    };
    CloseHandle(drive);
    for (const auto& c : failures) {
        HANDLE h = CreateFile(c.device, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(h, c.code, nullptr, 0, out.data(), c.size, &bytes, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.device << " " << c.code;
        CloseHandle(h);
    }
}

}  // namespace
