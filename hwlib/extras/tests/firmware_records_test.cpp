// The firmware's event log, battery blocks and panel codes as the provider's records.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "hwlib/extras/firmware_records.h"

namespace {

using namespace kal::extras;

// Tests the conversion of raw firmware blocks into the provider's records. ConvertEventLogInf
// turns a 120-byte log block into up to fifteen records and stops at the first empty entry.
// BatteryPresent and ConvertBatteryInf read a 90-byte battery block, which Battery builds field by
// field at fixed offsets. GetLCDPanelResolution maps panel codes to resolutions and gives 0 by 0
// for codes it lacks. Each test builds its blocks in memory, so no firmware is involved.
TEST(FirmwareRecords, EventLogEntriesUpToTheFirstEmptyOne) {
    // The 120 bytes hold fifteen 8-byte entries.
    std::array<std::uint8_t, 120> block{};
    const std::uint8_t entries[][8] = {
        {0xA0, 0, 0x03, 0x04, 0x15, 0x09, 0x05, 0x30},
        {0xF9, 0, 0x03, 0x12, 0x31, 0x23, 0x59, 0x58},
        {0xF3, 0, 0x99, 0x01, 0x01, 0x00, 0x00, 0x00},
        {0x00, 0, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00},
        {0xF2, 0, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00},  // after the end: never read
    };
    std::memcpy(block.data(), entries, sizeof entries);
    SystemEventLogInf records[15];
    // The fourth entry starts with zero and ends the log, so the count is 3.
    ASSERT_EQ(ConvertEventLogInf(block, records), 3);
    const char* expected[][2] = {{"Password Error", "2003/4/15 9:5:30"},
                                 {"Unknown Error", "2003/12/31 23:59:58"},
                                 {"HDD Resume Error", "2099/1/1 0:0:0"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(records[i].eventLogType, expected[i][0]);
        EXPECT_STREQ(records[i].eventLogDateTime, expected[i][1]);
    }

    // Fifteen full entries: every one is made, nothing past the block is read.
    block.fill(0xF8);
    // With no entry empty, the count is capped at fifteen, the block's capacity.
    EXPECT_EQ(ConvertEventLogInf(block, records), 15);
    EXPECT_STREQ(records[14].eventLogType, "PnP-RAM Resume Error");
}

// Builds a battery block: model at 0, serial at 13, type at 24, 4-byte integers at 33, 45, 53, 69
// and 85, and an OEM byte at 89.
std::array<std::uint8_t, 90> Battery(const char* serial, std::int32_t state) {
    std::array<std::uint8_t, 90> block{};
    std::memcpy(block.data(), "PA3191U-1BAS1", 13);  // fills its field: no terminator
    // The serial field runs from 13 to 24, eleven bytes. The eleven-digit serial fills it with no
    // terminator.
    std::memcpy(block.data() + 13, serial, std::strlen(serial));
    std::memcpy(block.data() + 24, "Li-ION", 6);
    // put copies the value's four bytes in host order.
    auto put = [&](std::size_t at, std::int32_t v) { std::memcpy(block.data() + at, &v, 4); };
    put(33, 1);  // power unit
    put(45, 7);  // technology
    put(53, state);
    put(69, 999);   // not read
    put(85, 4400);  // granularity 2
    block[89] = 0x5A;
    return block;
}

TEST(FirmwareRecords, BatteryBlocks) {
    // This block differs from the first case only in its empty serial, so here the serial alone
    // makes the pack absent.
    EXPECT_FALSE(BatteryPresent(Battery("", 0)));
    struct Case {
        std::int32_t state;
        int k, pack;
        const char *stateText, *packType, *index;
    } cases[] = {{0, 0, 0, "Normal", "Internal Battery", "1"},
                 {3, 0, 1, "Unknown", "Second Battery", "1"},
                 {4, 1, 1, "Critical", "Second Battery", "2"},
                 {2, 0, 5, "Charging", "Unknown Type", "1"}};
    for (const auto& c : cases) {
        auto block = Battery("12345678901", c.state);
        ASSERT_TRUE(BatteryPresent(block));
        BatteryPackInf r;
        ConvertBatteryInf(block, r, c.k, c.pack);
        EXPECT_STREQ(r.index, c.index);
        EXPECT_STREQ(r.packType, c.packType);
        EXPECT_STREQ(r.batteryState, c.stateText);
        EXPECT_STREQ(r.modelNumber, "PA3191U-1BAS1");
        EXPECT_STREQ(r.serialNumber, "12345678901");
        EXPECT_STREQ(r.batteryType, "Li-ION");
        EXPECT_EQ(r.powerUnit, 1);
        EXPECT_EQ(r.batteryTechnology, 7);
        EXPECT_EQ(r.batteryCapacityGranulality2, 4400);
        // The OEM byte comes back as a number, 0x5A.
        EXPECT_EQ(r.oemInformation, 0x5A);
    }
}

TEST(FirmwareRecords, PanelCodes) {
    // Codes 8 and 255 are outside the table and must give 0 by 0.
    const std::int32_t expected[][3] = {{0, 640, 480},   {2, 1024, 768}, {6, 1400, 1050},
                                        {7, 1600, 1200}, {8, 0, 0},      {255, 0, 0}};
    for (const auto& e : expected) {
        // Both outputs start at -1, so the test also proves that unknown codes overwrite them.
        std::int32_t h = -1, v = -1;
        GetLCDPanelResolution(e[0], h, v);
        EXPECT_EQ(h, e[1]) << e[0];
        EXPECT_EQ(v, e[2]) << e[0];
    }
}

}  // namespace
