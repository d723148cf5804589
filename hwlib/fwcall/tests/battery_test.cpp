/*
 * Tests the QM battery, temperature and scan-code exports on firmware test machines. Each case
 * builds a machine, writes blocks and registers, then checks the return code and the output.
 * Outputs are prefilled with 0xEE bytes, so a byte the export must leave alone shows up untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hwlib/fwcall/battery.h"
#include "hwlib/fwcall/kal_fwcall.h"
#include "hwlib/fwcall/records.h"
#include "hwlib/fwcall/tests/firmware_image.h"

namespace {

using namespace win;
using namespace kal::fwcall;
using namespace kal::fwcall::testing;

// The model text "PACK" gives a nonzero first byte, so the block counts as holding a battery; only
// the full capacity is set.
std::string Battery(std::uint32_t fullCapacity) {
    BatteryInf b{};
    std::memcpy(b.ModelNumber, "PACK", 4);
    b.LatestFullChargedCapacity = fullCapacity;
    return std::string(reinterpret_cast<const char*>(&b), sizeof b);
}

// Remaining charge over the OS kinds: the power status on 95, \\.\Laptop on NT 4, the
// firmware's registers weighted by the packs' capacities elsewhere.
TEST(BatteryCharge, OverOsKindsAndPacks) {
    // os picks the Windows kind; presence is the AC byte, c0 and c1 the packs' full capacities.
    struct Case {
        const char* what;
        const char* os;
        const char* power;      // [power] battery
        bool laptop;            // \\.\Laptop present
        std::uint8_t presence;  // ACInf
        std::uint32_t c0, c1;
        std::int32_t result;
        DWORD percent;
    } cases[] = {
        {"95", "95", "40", false, 0, 0, 0, 0, 40},
        {"95 unknown", "95", "unknown", false, 0, 0, 0, 0, 0},
        {"NT 4 laptop", "NT4", "73", true, 0, 0, 0, 0, 73},
        {"NT 4 firmware", "NT4", "73", false, 2, 0, 0, 0, 80},
        {"pack 0", "XP", "", false, 2, 0, 0, 0, 80},
        {"pack 1", "XP", "", false, 4, 0, 0, 0, 20},
        {"no pack", "XP", "", false, 0, 0, 0, 1, 0},
        {"two packs", "XP", "", false, 6, 4000, 1000, 0, 68},  // 340000 / 5000 + 0.5
        {"equal packs", "2000", "", false, 6, 1000, 1000, 0, 50},
        {"zero capacity", "98", "", false, 6, 0, 0, 0, 0},
        {"one capacity", "XP", "", false, 6, 0, 3000, 0, 20},
    };
    // With both packs present, the percentages are weighted by capacity: (80×4000 + 20×1000) /
    // 5000 = 68, and equal capacities give (80 + 20) / 2 = 50. A pack with zero capacity drops
    // out, so 0 and 3000 give 20, and two zeros give 0.
    for (const auto& c : cases) {
        plat::testing::ScratchNetwork net;
        // Registers 0x111 and 0x11E hold 80 and 20, the values the single-pack cases expect for
        // pack 0 and pack 1.
        auto m = FirmwareMachine(net, "NB", c.os, "[registers]\n0x111 = 80\n0x11E = 20\n");
        if (*c.power) m->SetSetting("power", "battery", c.power);
        if (c.laptop) m->SetSetting("devices", "Laptop", "present");
        // The AC byte lands at 0xD0000 and pack 0 just after it at 0xD0001, the Battery0Adr stored
        // below, so the AC reader finds its byte at offset -1.
        WriteMemory(net, m, 0xD0000, std::string(1, static_cast<char>(c.presence)) + Battery(c.c0));
        WriteMemory(net, m, 0xD0100, Battery(c.c1));
        SetRegistryDword(net, m, kVrxKey, "Battery0Adr", 0xD0001);
        SetRegistryDword(net, m, kVrxKey, "Battery1Adr", 0xD0100);
        // Every case expects a written value, so a leftover 0xEEEE shows a path that never sets
        // it.
        DWORD percent = 0xEEEE;
        EXPECT_EQ(QMGetBatPerRem(&percent), c.result) << c.what;
        EXPECT_EQ(percent, c.percent) << c.what;
    }
}

TEST(BatteryRegisters, RepliesAndTheirLengths) {
    plat::testing::ScratchNetwork net;
    FirmwareMachine(
        net, "NB", "XP",
        "[registers]\n0x111 = 0x1234, 0x5678, 0x9ABC, 0xDEF0\n[refuse]\n0xF300:0x222 = 0x86\n");
    std::uint8_t buffer[20], fromEbx[20];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Each register of the reply is copied as 4 little-endian bytes: 0x1234 fills bytes 0 to 3 and
    // 0xDEF0 bytes 12 to 15. With 16 bytes requested, byte 16 stays 0xEE.
    EXPECT_EQ(QMGetBatteryInf(0x111, buffer, 16), 0);
    EXPECT_EQ(buffer[0], 0x34);
    EXPECT_EQ(buffer[12], 0xF0);
    EXPECT_EQ(buffer[16], 0xEE);
    EXPECT_EQ(QMGetBatteryInfCX_CM(0x111, buffer, 6, 7, fromEbx), 0);
    EXPECT_EQ(fromEbx[0], 0x11);  // EBX holds the register number
    EXPECT_EQ(fromEbx[4], 0x34);  // then ECX

    std::memset(buffer, 0xEE, sizeof buffer);
    // 17 bytes exceed the 16-byte reply, so the call fails.
    EXPECT_EQ(QMGetBatteryInf(0x111, buffer, 17), 1);  // beyond the reply
    // The firmware refuses register 0x222 (it is listed under [refuse]), so the call fails and the
    // buffer is left untouched.
    EXPECT_EQ(QMGetBatteryInfCX(0x222, buffer, 2, 0), 1);
    EXPECT_EQ(buffer[0], 0xEE);

    // Only the low 16 bits are written: 0x10042 reads back as 0x0042.
    EXPECT_EQ(QMSetBatteryInf(0x111, 0x10042), 0);  // CX only
    EXPECT_EQ(QMGetBatteryInf(0x111, buffer, 2), 0);
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 0x42);
    // 0x333 is not among the machine's registers, so the write fails.
    EXPECT_EQ(QMSetBatteryInf(0x333, 1), 1);
}

TEST(NtTemperatures, TenthsOfADegreeFromTheDriver) {
    plat::testing::ScratchNetwork net;
    auto m = FirmwareMachine(net, "NT", "NT4");
    // The table's item 3 points at these words. The zero word is skipped, so the fifth word fills
    // t[3], and each output is its word less 2732 (3032 gives 300).
    const std::uint16_t words[] = {3032, 3132, 2932, 0, 3232};
    WriteMemory(net, m, 0xD0300, std::string(reinterpret_cast<const char*>(words), 10));
    WriteMemory(net, m, 0xF5A20, VrxTable({{3, 0xD0300}}));
    SHORT t[4] = {};
    EXPECT_EQ(QMGetNtTemp(t), TRUE);
    EXPECT_EQ(std::vector<SHORT>(t, t + 4), (std::vector<SHORT>{300, 400, 200, 500}));

    // With a nonzero driver status, the call still returns TRUE from the close but writes no
    // temperatures.
    net.WriteFile(m, "devices/firmware.ini", "[firmware]\ndriver_status = 5\n");
    SHORT untouched[4] = {1, 2, 3, 4};
    EXPECT_EQ(QMGetNtTemp(untouched), TRUE);
    EXPECT_EQ(untouched[0], 1);
    // Without the NT 4 device the driver does not open, giving -1.
    m->SetSetting("devices", "GRUMETAX", "absent");
    EXPECT_EQ(QMGetNtTemp(t), -1);
}

TEST(ScanCodes, FirstMatchingKeyOfTheTable) {
    struct Case {
        const char* text;
        std::int32_t result;
        std::vector<BYTE> codes;
    } cases[] = {
        {"Ab1", 1, {0x1E, 0x30, 0x02}}, {"m", 1, {0x32}},    {"M", 1, {0x32}},
        {"~ ]", 1, {0x0D, 0x39, 0x2B}}, {"a\tb", 0, {0x1E}}, {"", 1, {}},
    };
    // Letters match in either case; at the first character not in the table (the tab), the codes
    // already written stay and the call returns 0. An empty string returns 1 and writes nothing.
    for (const auto& c : cases) {
        std::vector<BYTE> out(8, 0xEE);
        EXPECT_EQ(QMAsciiToScancode(c.text, out.data()), c.result) << c.text;
        EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + c.codes.size()), c.codes) << c.text;
        // The byte after the last code stays 0xEE, so no terminator is written.
        EXPECT_EQ(out[c.codes.size()], 0xEE) << c.text;
    }
    // A null output buffer fails with 0.
    EXPECT_EQ(QMAsciiToScancode("a", nullptr), 0);
}

}  // namespace
