// Display adapters and their monitors as a machine folder declares them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/system/display.h"
#include "platform/system/system.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;

// Returns a zeroed record whose cb is the whole struct; EnumDisplayDevicesA reads cb to decide how
// many fields it may fill, as ShortRecordGetsOnlyTheFieldsItHolds shows.
DISPLAY_DEVICEA Record() {
    DISPLAY_DEVICEA d{};
    d.cb = sizeof d;
    return d;
}

// Asks for index 0, 1, 2 … until the call fails and collects each DeviceName; a null adapter lists
// the adapters, while an adapter's name lists its monitors.
std::vector<std::string> Names(const char* adapter) {
    std::vector<std::string> out;
    for (DWORD i = 0;; ++i) {
        DISPLAY_DEVICEA d = Record();
        if (!EnumDisplayDevicesA(adapter, i, &d, 0)) return out;
        out.push_back(d.DeviceName);
    }
}

// Each Declare call makes a new machine (PC1, PC2 …) whose [display] section holds the given
// lines, so every case in a loop starts from a fresh folder.
class DisplayDevices : public ::testing::Test {
  protected:
    void Declare(const std::string& lines) {
        auto m = net_.AddMachine("PC" + std::to_string(++count_));
        net_.WriteFile(m, "machine.ini", "[identity]\nos = XP\n[display]\n" + lines);
        net_.UseMachine(m->Name());
    }
    plat::testing::ScratchNetwork net_;
    int count_ = 0;
};

// Fields are split by '|' as flags, description, device ID and key; each monitor line belongs to
// the adapter above it. Adapters are named \\.\DISPLAY1 onward and monitors Monitor0 onward;
// "display1" shows the lookup ignores case.
TEST_F(DisplayDevices, AdaptersAndTheirMonitorsInOrderWithEveryField) {
    Declare(
        "adapter = attached primary | Mobile Graphics | PCI\\VEN_8086&DEV_3582 | \\Video\\0000\n"
        "monitor = active attached | Plug and Play Monitor | MONITOR\\DEL4005\\{GUID}\\0001 | "
        "\\Class\\0001\n"
        "monitor = | Default Monitor | MONITOR\\Default_Monitor\\{GUID}\\0002 | \\Class\\0002\n"
        "adapter = | NetMeeting driver | | \n");

    EXPECT_EQ(Names(nullptr), (std::vector<std::string>{"\\\\.\\DISPLAY1", "\\\\.\\DISPLAY2"}));
    EXPECT_EQ(Names("\\\\.\\display1"),
              (std::vector<std::string>{"\\\\.\\DISPLAY1\\Monitor0", "\\\\.\\DISPLAY1\\Monitor1"}));
    EXPECT_TRUE(Names("\\\\.\\DISPLAY2").empty());
    EXPECT_TRUE(Names("\\\\.\\DISPLAY1\\Monitor0").empty());

    DISPLAY_DEVICEA d = Record();
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &d, 0));
    EXPECT_STREQ(d.DeviceString, "Mobile Graphics");
    // "attached primary" on an adapter gives ATTACHED_TO_DESKTOP | PRIMARY_DEVICE, while "active
    // attached" on a monitor gives ACTIVE | ATTACHED.
    EXPECT_EQ(d.StateFlags, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE);
    EXPECT_STREQ(d.DeviceID, "PCI\\VEN_8086&DEV_3582");
    EXPECT_STREQ(d.DeviceKey, "\\Video\\0000");

    ASSERT_TRUE(EnumDisplayDevicesA("\\\\.\\DISPLAY1", 0, &d, 0));
    EXPECT_EQ(d.StateFlags, DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_ATTACHED);
    EXPECT_STREQ(d.DeviceID, "MONITOR\\DEL4005\\{GUID}\\0001");
    ASSERT_TRUE(EnumDisplayDevicesA("\\\\.\\DISPLAY1", 1, &d, 0));
    EXPECT_EQ(d.StateFlags, 0u);

    // An index past the last adapter fails with ERROR_NO_MORE_ITEMS, which is what ends the loop
    // in Names.
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 2, &d, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

// With cb at DeviceID's offset, DeviceString is filled and DeviceID keeps its 'x' fill; one byte
// less no longer holds DeviceString whole, and the call fails.
TEST_F(DisplayDevices, ShortRecordGetsOnlyTheFieldsItHolds) {
    Declare("adapter = attached | Graphics | PCI\\VEN_1 | \\Video\\0000\n");
    DISPLAY_DEVICEA d{};
    std::memset(&d, 'x', sizeof d);
    d.cb = offsetof(DISPLAY_DEVICEA, DeviceID);
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &d, 0));
    EXPECT_STREQ(d.DeviceString, "Graphics");
    EXPECT_EQ(d.DeviceID[0], 'x');

    d.cb = offsetof(DISPLAY_DEVICEA, DeviceID) - 1;
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 0, &d, 0));
}

// Each case breaks one rule: nothing declared, a monitor before any adapter, three fields, an
// unknown flag, an adapter-only flag on a monitor, and an unknown key. The whole declaration then
// lists no adapter.
TEST_F(DisplayDevices, NoDeclarationOrMalformedLineListsNothing) {
    struct Case {
        const char* lines;
    } cases[] = {
        {""},
        {"monitor = active | Monitor | MONITOR\\X\\{G}\\0 | \\K\n"},
        {"adapter = attached | Graphics | PCI\\VEN_1\n"},
        {"adapter = docked | Graphics | PCI\\VEN_1 | \\K\n"},
        {"adapter = attached | Graphics | PCI\\VEN_1 | \\K\nmonitor = primary | M | ID | K\n"},
        {"screen = attached | Graphics | PCI\\VEN_1 | \\K\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Declare(c.lines);
        EXPECT_TRUE(Names(nullptr).empty());
    }
}

}  // namespace
