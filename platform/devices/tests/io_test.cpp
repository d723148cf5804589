/*
 * Checks that a DeviceIoControl the platform refuses returns FALSE with an error code, sets the
 * byte count to 0 and leaves the output buffer untouched. The same holds whether the code is
 * listed in devices.fail, is answered by no kind of device, or is sent to a null handle.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/devices/io.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;

TEST(DeviceIo, RequestsThePlatformCannotServeFailWithoutAReply) {
    plat::testing::ScratchNetwork net;
    auto m = net.AddMachine("NB");
    m->SetSetting("devices", "ODD", "present");
    // Codes 0x10 and 0x20 are declared to fail; 0x30 is not declared and fails only because no
    // device kind answers it.
    m->SetSetting("devices.fail", "ODD", "0x10, 0x20");
    net.UseMachine("NB");
    HANDLE h =
        CreateFile("\\\\.\\ODD", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    struct Case {
        HANDLE handle;
        DWORD code;
        LONG error;
    } cases[] = {
        {h, 0x20, ERROR_GEN_FAILURE},       // declared to fail
        {h, 0x30, ERROR_INVALID_FUNCTION},  // no kind of device answers it
        {nullptr, 0x30, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 4> in{1, 2, 3, 4}, out{9, 9, 9, 9};
        // The 77 and the 9s show whether a failure wrote the count or the buffer; SetLastError(0)
        // keeps a stale error code from passing the check.
        DWORD bytes = 77;
        SetLastError(0);
        EXPECT_EQ(DeviceIoControl(c.handle, c.code, in.data(), 4, out.data(), 4, &bytes, nullptr),
                  FALSE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.code;
        EXPECT_EQ(bytes, 0u);
        EXPECT_EQ(out, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
    }
    EXPECT_EQ(CloseHandle(h), TRUE);
}

}  // namespace
