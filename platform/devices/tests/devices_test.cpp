#include <gtest/gtest.h>

#include "platform/devices/devices.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;

class Devices : public ::testing::Test {
  protected:
    void SetUp() override {
        m_ = net_.AddMachine("NB");
        m_->SetSetting("devices", "BEXOD", "present");
        m_->SetSetting("devices", "LOCKED", "denied");
        m_->SetSetting("devices", "GONE", "absent");
        net_.UseMachine("NB");
    }
    HANDLE Open(const char* path, DWORD access = GENERIC_READ, DWORD share = FILE_SHARE_READ,
                DWORD disposition = OPEN_EXISTING) {
        return CreateFile(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    }
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr m_;
};

TEST_F(Devices, OpensOnlyDevicesTheMachineDeclares) {
    // Names match without regard to case. GRUMETAX fails, although a handler exists for it,
    // because this machine does not declare it. CREATE_NEW opens a device, CREATE_ALWAYS is
    // refused for a device and a drive path alike, and an empty device name is a bad parameter.
    struct Case {
        const char* path;
        DWORD disposition;
        LONG error;  // ERROR_SUCCESS: opens
    } cases[] = {
        {"\\\\.\\BEXOD", OPEN_EXISTING, ERROR_SUCCESS},
        {"\\\\.\\bexod", OPEN_EXISTING, ERROR_SUCCESS},
        {"\\\\.\\GRUMETAX", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"\\\\.\\GONE", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"\\\\.\\LOCKED", OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"\\\\.\\BEXOD", CREATE_NEW, ERROR_SUCCESS},  // as a 9x driver is opened
        {"\\\\.\\BEXOD", CREATE_ALWAYS, ERROR_INVALID_PARAMETER},
        {"C:\\BEXOD", CREATE_ALWAYS, ERROR_INVALID_PARAMETER},
        {"\\\\.\\", OPEN_EXISTING, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Cleared so that each failure is seen to set the error itself.
        SetLastError(0);
        HANDLE h = Open(c.path, GENERIC_READ, FILE_SHARE_READ, c.disposition);
        if (c.error == ERROR_SUCCESS) {
            ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.path;
            auto info = plat::devices::OpenDevice(h);
            ASSERT_TRUE(info) << c.path;
            EXPECT_EQ(info->name, "BEXOD");
            EXPECT_EQ(CloseHandle(h), TRUE);
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.path;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.path;
        }
    }
}

TEST_F(Devices, SharingIsCheckedAgainstOpenHandlesUntilTheyAreClosed) {
    HANDLE reader = Open("\\\\.\\BEXOD", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    HANDLE second = Open("\\\\.\\BEXOD", GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    // A writer clashes with readers that share reading only, and an exclusive open with both.
    EXPECT_EQ(
        Open("\\\\.\\BEXOD", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // A share mode of 0 clashes with the readers that are still open.
    EXPECT_EQ(Open("\\\\.\\BEXOD", GENERIC_READ, 0), INVALID_HANDLE_VALUE);

    EXPECT_EQ(CloseHandle(reader), TRUE);
    // A closed handle is gone: closing it again fails, and OpenDevice no longer finds it.
    EXPECT_EQ(CloseHandle(reader), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(plat::devices::OpenDevice(reader));
    EXPECT_EQ(CloseHandle(second), TRUE);
    // With every handle closed, nothing is left to clash with an exclusive writer.
    HANDLE exclusive = Open("\\\\.\\BEXOD", GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CloseHandle(exclusive), TRUE);
}

TEST_F(Devices, ExistingFilesOfTheDriveOpenOnlyToBeProbed) {
    // The drive's files match any spelling of case. A folder is refused, and a missing parent
    // folder gives path-not-found rather than file-not-found.
    net_.WriteFile(m_, "drive_c/WINDOWS/system32/drivers/acpi.sys", "x");
    struct Case {
        const char* path;
        LONG error;
    } cases[] = {
        {"C:\\Windows\\System32\\DRIVERS\\ACPI.SYS", ERROR_SUCCESS},
        {"C:\\WINDOWS\\system32\\acpi.sys", ERROR_FILE_NOT_FOUND},
        {"C:\\WINDOWS\\system32\\drivers", ERROR_ACCESS_DENIED},  // a folder
        {"C:\\WINNT\\system32\\acpi.sys", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        HANDLE h = Open(c.path);
        if (c.error == ERROR_SUCCESS) {
            ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.path;
            // A plain file opens, yet it is no device.
            EXPECT_FALSE(plat::devices::OpenDevice(h));
            EXPECT_EQ(CloseHandle(h), TRUE);
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.path;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.path;
        }
    }
}

}  // namespace
