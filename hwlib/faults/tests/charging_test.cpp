// The charging check over the firmware's battery blocks and the machine's power status.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "hwlib/faults/kal_faults.h"
#include "hwlib/fwcall/records.h"
#include "hwlib/fwcall/tests/firmware_image.h"

namespace {

using namespace kal::fwcall::testing;

constexpr std::uint32_t kBattery0 = 0xD0001;  // after the byte of the packs' presence
constexpr std::uint32_t kBattery1 = 0xD0100;

// A battery block; an empty model number is a bay without a pack.
std::string Block(const char* model, std::uint32_t state) {
    kal::fwcall::BatteryInf b{};
    std::strncpy(b.ModelNumber, model, sizeof b.ModelNumber - 1);
    b.BatteryState = state;
    return std::string(reinterpret_cast<const char*>(&b), sizeof b);
}

struct Machine {
    const char* ac = "online";  // [power] ac
    std::uint32_t state0 = 2, state1 = 0;
    const char* model1 = "";
    bool table = true;  // the firmware's address table
    bool probe = true;  // the ACPI driver's file
    const char* driver = "present";
    const char* powerFails = nullptr;
};

std::int32_t Check(const Machine& c, std::int32_t battery) {
    plat::testing::ScratchNetwork net;
    auto m = FirmwareMachine(net, "NB", "XP");
    m->SetSetting("devices", "BEXOD", c.driver);
    m->SetSetting("power", "ac", c.ac);
    if (c.powerFails) m->SetSetting("power", "fail", c.powerFails);
    if (c.probe) WriteSystemFile(net, m, "drivers/acpi.sys");
    WriteMemory(net, m, kBattery0 - 1, std::string(1, '\x02') + Block("KB-LI6C4400", c.state0));
    WriteMemory(net, m, kBattery1, Block(c.model1, c.state1));
    if (c.table) WriteMemory(net, m, 0xF5A20, VrxTable({{1, kBattery0}, {2, kBattery1}}));
    return IsChargingError(battery);
}

TEST(ChargingError, PackStateAgainstTheMains) {
    struct Case {
        const char* ac;
        std::uint32_t state;
        std::int32_t result;
    } cases[] = {
        {"online", 1, 1},  {"online", 2, 0},  {"online", 0, 0},
        {"online", 4, 0},  // critical, not discharging
        {"offline", 2, 1}, {"offline", 1, 0}, {"offline", 4, 0},
        {"unknown", 1, 0}, {"unknown", 2, 0},  // no answer about the mains: no verdict
    };
    for (const auto& c : cases) {
        Machine m;
        m.ac = c.ac;
        m.state0 = c.state;
        EXPECT_EQ(Check(m, 0), c.result) << c.ac << " " << c.state;
        m.state0 = 0;
        m.model1 = "KB-LI3C2200";
        m.state1 = c.state;
        EXPECT_EQ(Check(m, 1), c.result) << "battery 1: " << c.ac << " " << c.state;
    }
}

TEST(ChargingError, FailuresInTheirOrder) {
    struct Case {
        const char* what;
        Machine m;
        std::int32_t battery;
        std::int32_t result;
    } cases[] = {
        {"battery 2", {}, 2, 100},
        {"battery -1", {}, -1, 100},
        {"no firmware driver", {.driver = "absent"}, 0, 200},
        {"no firmware driver, bad number first", {.driver = "absent"}, 5, 100},
        {"no ACPI driver", {.probe = false}, 0, 201},
        {"no address table", {.table = false}, 0, 300},
        {"empty bay", {}, 1, 300},
        {"power status fails", {.powerFails = "yes"}, 0, 1000},
        {"empty bay before the power status", {.powerFails = "yes"}, 1, 300},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.m, c.battery), c.result) << c.what;
}

// The sample notebook's firmware: pack 0 charging on mains, the second bay empty.
TEST(ChargingError, SampleNotebook) {
    plat::testing::ScratchNetwork net;
    net.CopyNetwork(plat::testing::SourcePath("samples/network"));
    auto m = net.UseMachine("NB-SALES01");
    AttachLibraries();
    EXPECT_EQ(IsChargingError(0), 0);
    EXPECT_EQ(IsChargingError(1), 300);
    m->SetSetting("power", "ac", "offline");
    EXPECT_EQ(IsChargingError(0), 1);
}

// An outside caller polls while another program plugs and pulls the mains: each call sees the
// mains as they are then (offline and unknown are one size, rewritten within moments).
TEST(ChargingError, APollingCallerSeesTheMainsChangedByAnotherProcess) {
    plat::testing::ScratchNetwork net;
    net.CopyNetwork(plat::testing::SourcePath("samples/network"));
    auto m = net.UseMachine("NB-SALES01");
    AttachLibraries();
    EXPECT_EQ(IsChargingError(0), 0);  // charging on the mains
    const struct {
        const char* ac;
        std::int32_t result;
    } steps[] = {{"offline", 1}, {"unknown", 0}, {"offline", 1}, {"online", 0}};
    for (const auto& step : steps) {
        ASSERT_TRUE(
            plat::testing::InAnotherProcess([&] { m->SetSetting("power", "ac", step.ac); }));
        EXPECT_EQ(IsChargingError(0), step.result) << "ac = " << step.ac;
        EXPECT_EQ(IsChargingError(0), step.result) << "ac = " << step.ac << ", polled again";
    }
}

}  // namespace
