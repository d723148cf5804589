// The attached-monitor table: display devices of the machine joined with the registry's
// display tree, over machines with real EDIDs (testdata/edid/, MIT, from rpavlik/edid-decode).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hwlib/common/reg_value.h"
#include "hwlib/holdings/kal_holdings.h"
#include "hwlib/holdings/monitor_assets.h"
#include "platform/testing/scratch.h"

namespace {

using plat::testing::ScratchNetwork;

// The same class text goes into the attached monitors' device IDs (Machine) and into the
// registry's Driver values (AddInstance), so a registry instance matches an attached monitor only
// when both carry this text and the same instance number.
constexpr const char* kClass = "{4D36E96E-E325-11CE-BFC1-08002BE10318}";
// Instances are written below this HKLM path as model\instance, and the deny settings in the tests
// name keys under it.
constexpr const char* kDisplayTree = "SYSTEM\\CurrentControlSet\\Enum\\Display\\";

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<win::BYTE> ReadEdid(const std::string& file) {
    std::ifstream in(plat::testing::TestDataPath("edid/" + file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One monitor, used both to declare it attached in machine.ini and to write its registry instance.
struct Monitor {
    std::string model;     // PnP model code, the registry's model key
    std::string instance;  // the driver key's instance number, the registry's instance key
    std::string edidFile;  // empty: no "Device Parameters"
};

class MonitorTable : public ::testing::Test {
  protected:
    // A machine with one attached adapter; `attached` monitors are declared on it, `known`
    // instances are in the registry.
    plat::MachinePtr Machine(const std::vector<Monitor>& attached,
                             const std::vector<Monitor>& known,
                             const std::string& adapterFlags = "attached primary") {
        // The counter gives every call a new machine (PC1, PC2, ...), so each loop case starts
        // from a machine of its own.
        auto m = net_.AddMachine("PC" + std::to_string(++count_));
        // Each attached monitor becomes a line whose device ID is MONITOR\model\class\instance,
        // e.g. kHp gives MONITOR\HWP2808\{class}\0003 with the driver path \Class\0003.
        std::string ini = "[identity]\nos = XP\n[display]\nadapter = " + adapterFlags +
                          " | Graphics | PCI\\VEN_1 | \\Video\\0000\n";
        for (const auto& a : attached)
            ini += "monitor = active attached | Monitor | MONITOR\\" + a.model + "\\" + kClass +
                   "\\" + a.instance + " | \\Class\\" + a.instance + "\n";
        net_.WriteFile(m, "machine.ini", ini);
        net_.UseMachine(m->Name());
        // Instances are added only after UseMachine, so they are written while this machine is the
        // current one.
        for (const auto& k : known) AddInstance(k);
        return m;
    }
    void AddInstance(const Monitor& k, const std::vector<win::BYTE>* edidBytes = nullptr) {
        std::string key = kDisplayTree + k.model + "\\" + k.instance;
        std::string driver = std::string(kClass) + "\\" + k.instance;
        // The two NULs are appended as characters, so the string keeps them and its size counts
        // both, ending the REG_MULTI_SZ list with an empty string.
        std::string hardwareId = "MONITOR\\" + k.model + '\0' + '\0';
        // The size includes the terminating NUL of the Driver text.
        Set(key, "Driver", win::REG_SZ, driver.c_str(), driver.size() + 1);
        Set(key, "HardwareID", win::REG_MULTI_SZ, hardwareId.data(), hardwareId.size());
        if (k.edidFile.empty()) return;
        // Caller-given bytes replace the file, which lets a test store an EDID that differs from
        // the file.
        auto edid = edidBytes ? *edidBytes : ReadEdid(k.edidFile);
        Set(key + "\\Device Parameters", "EDID", win::REG_BINARY, edid.data(), edid.size());
    }
    static void Set(const std::string& key, const char* name, win::DWORD type, const void* data,
                    std::size_t size) {
        // A failing ASSERT_EQ here returns only from Set, not from the calling test, which then
        // goes on.
        ASSERT_EQ(kal::common::SetRegValue(win::HKEY_LOCAL_MACHINE, key.c_str(), name, type,
                                           static_cast<const win::BYTE*>(data),
                                           static_cast<win::DWORD>(size)),
                  0);
    }
    static std::vector<std::string> Models(const MonitorAssetInf& t) {
        std::vector<std::string> out;
        // Only the first `count` slots are read; the slots after them hold the 'x' filler from
        // Read.
        for (int i = 0; i < t.count; ++i) out.push_back(t.model[i]);
        return out;
    }
    static MonitorAssetInf Read() {
        MonitorAssetInf t;
        // The 'x' filler shows which bytes GetMonitorAssetInf leaves untouched, e.g. the slot
        // checked in the first test.
        std::memset(&t, 'x', sizeof t);
        EXPECT_EQ(GetMonitorAssetInf(&t), 0);
        return t;
    }
    ScratchNetwork net_;
    int count_ = 0;
};

// Each fixture monitor has its own instance number, so no two driver keys collide when several are
// on one machine.
const Monitor kDell2408{"DELA02B", "0001", "dell-2408wfp-dp.bin"};
const Monitor kDellE178{"DELD016", "0002", "dell-e178wfp-vga.bin"};
const Monitor kHp{"HWP2808", "0003", "hp-lp2275w-dp.bin"};
const Monitor kLg{"GSM4E70", "0004", "lg-l206wu-usb-dvi.bin"};
const Monitor kApple{"APP9221", "0005", "apple-cinemahd-30-dvi.bin"};

TEST_F(MonitorTable, NoneToFiveAttachedMonitorsFillUpToFourSlots) {
    const std::vector<Monitor> all = {kDell2408, kDellE178, kHp, kLg, kApple};
    const std::vector<std::string> models = {"DELL 2408WFP", "DELL E178WFP", "HP LP2275w",
                                             "L206WU"};
    // n runs from 0 to 5 with all five in the registry; with n = 5 the Apple is attached too, but
    // only four slots exist, so the first four models are expected.
    for (std::size_t n = 0; n <= all.size(); ++n) {
        SCOPED_TRACE(n);
        Machine({all.begin(), all.begin() + static_cast<long>(n)}, all);
        MonitorAssetInf t = Read();
        std::size_t expected = std::min<std::size_t>(n, 4);
        EXPECT_EQ(Models(t), std::vector<std::string>(
                                 models.begin(), models.begin() + static_cast<long>(expected)));
        // Below four, slot n is the first one past the count and must still hold the filler.
        if (n < 4) {
            EXPECT_EQ(t.maker[n][0], 'x');  // slots past the count keep the caller's bytes
        }
    }

    // A fresh machine with the HP alone checks the maker and serial texts beside the model.
    Machine({kHp}, {kHp});
    MonitorAssetInf t = Read();
    ASSERT_EQ(t.count, 1);
    EXPECT_STREQ(t.maker[0], "Hewlett-Packard Company");
    EXPECT_STREQ(t.serial[0], "CNC8250GSS");
}

TEST_F(MonitorTable, OnlyAttachedMonitorsWithAMatchingInstanceAreListed) {
    struct Case {
        const char* name;
        std::vector<Monitor> attached, known;
        const char* adapterFlags;
        std::vector<std::string> models;
    } cases[] = {
        {"no registry instance", {kHp, kLg}, {kLg}, "attached", {"L206WU"}},
        {"registry only", {}, {kHp}, "attached", {}},
        {"driver key differs", {{"HWP2808", "0009", ""}}, {kHp}, "attached", {}},
        {"adapter not on the desktop", {kHp}, {kHp}, "primary", {}},
        {"no Device Parameters: the next instance still counts",
         {kHp, {"HWP2808", "0000", ""}},
         {{"HWP2808", "0000", ""}, kHp},
         "attached",
         {"HP LP2275w"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine(c.attached, c.known, c.adapterFlags);
        EXPECT_EQ(Models(Read()), c.models);
    }
}

TEST_F(MonitorTable, InactiveMonitorAndNoDisplayDevicesGiveAnEmptyTable) {
    // The registry holds the HP, but the ini written next declares its monitor without "active",
    // then no display section at all; both give a count of 0, and a null table returns 0.
    auto m = Machine({}, {kHp});
    net_.WriteFile(m, "machine.ini",
                   std::string("[identity]\nos = XP\n[display]\nadapter = attached | G | P | K\n"
                               "monitor = attached | Monitor | MONITOR\\HWP2808\\") +
                       kClass + "\\0003 | K\n");
    EXPECT_EQ(Read().count, 0);
    net_.WriteFile(m, "machine.ini", "[identity]\nos = XP\n");
    EXPECT_EQ(Read().count, 0);
    EXPECT_EQ(GetMonitorAssetInf(nullptr), 0);
}

TEST_F(MonitorTable, KeyThatCannotBeOpenedSkipsThatModelOrInstanceOnly) {
    struct Case {
        const char* denied;
        std::vector<std::string> models;
    } cases[] = {
        {"GSM4E70", {"HP LP2275w", "DELL 2408WFP"}},
        {"HWP2808\\0003", {"L206WU", "DELL 2408WFP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.denied);
        auto m = Machine({kHp, kLg, kDell2408}, {kHp, kLg, kDell2408});
        m->SetSetting("registry.deny", std::string("HKLM\\") + kDisplayTree + c.denied, "read");
        EXPECT_EQ(Models(Read()), c.models);
    }
}

// Each reading rebuilds the tables: a smaller one after a larger leaves nothing of it behind.
TEST_F(MonitorTable, ASmallerReadingLeavesNothingOfTheOneBefore) {
    // True when all n bytes from p are zero.
    auto zero = [](const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
    };
    // Runs the registry stage and the attached-monitor stage without the asset table, so their own
    // tables can be inspected.
    auto read = [] {
        kal::holdings::ReadDisplayRegistry();
        kal::holdings::ListAttachedMonitors();
    };
    Machine({kHp, kLg, kDell2408, kApple}, {kHp, kLg, kDell2408, kApple});
    read();
    ASSERT_EQ(kal::holdings::DisplayRegistry().modelCount, 4);
    // The second machine attaches only the LG; the HP instance is written but its model key is
    // denied, so the reading holds one model while the earlier one held four.
    auto m = Machine({kLg}, {kLg});
    m->SetSetting("registry.deny", std::string("HKLM\\") + kDisplayTree + "HWP2808", "read");
    AddInstance(kHp);
    read();

    const auto& registry = kal::holdings::DisplayRegistry();
    ASSERT_EQ(registry.modelCount, 1);
    const auto& model = registry.models[0];
    EXPECT_STREQ(model.name, "GSM4E70");
    ASSERT_EQ(model.instanceCount, 1);
    // Every instance and model slot after the first must be zero, so nothing from the four-model
    // reading survives.
    EXPECT_TRUE(zero(&model.instances[1], sizeof model.instances - sizeof model.instances[0]));
    EXPECT_TRUE(zero(&registry.models[1], sizeof registry.models - sizeof registry.models[0]));

    const auto& monitors = kal::holdings::AttachedMonitors();
    ASSERT_EQ(monitors.adapterCount, 1);
    ASSERT_EQ(monitors.adapters[0].monitorCount, 1);
    const auto& slots = monitors.adapters[0].monitors;
    EXPECT_TRUE(zero(&slots[1], sizeof slots - sizeof slots[0]));
    EXPECT_TRUE(
        zero(&monitors.adapters[1], sizeof monitors.adapters - sizeof monitors.adapters[0]));
}

TEST_F(MonitorTable, EdidWithExtensionBlocksIsReadFromItsBaseBlock) {
    Machine({kApple}, {});
    auto edid = ReadEdid(kApple.edidFile);
    // Appends a copy of bytes 128 onward, 256 + 128 = 384 bytes; the texts must still come from
    // the first 128.
    edid.insert(edid.end(), edid.begin() + 128, edid.end());  // a second extension block
    ASSERT_EQ(edid.size(), 384u);
    AddInstance(kApple, &edid);
    MonitorAssetInf t = Read();
    ASSERT_EQ(t.count, 1);
    EXPECT_STREQ(t.maker[0], "Apple Computer, Inc.");
    EXPECT_STREQ(t.model[0], "Cinema HD");
    EXPECT_STREQ(t.serial[0], "CY73602KXMP");
}

TEST_F(MonitorTable, SampleMachines) {
    struct Case {
        const char* machine;
        std::vector<std::string> makers, models, serials;
    } cases[] = {
        {"NB-SALES01", {"Dell Computer Corporation"}, {"DELL P2415Q"}, {"G3D7F68O0LLB"}},
        {"DT-LAB02",
         {"Hewlett-Packard Company", "Dell Computer Corporation"},
         {"HP LP2275w", "DELL 2408WFP"},
         {"CNC8250GSS", "G283H8BI21MS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        // Each sample machine is copied from the source tree's samples and made current before
        // reading.
        net_.CopyMachine(plat::testing::SourcePath(std::string("samples/network/") + c.machine),
                         c.machine);
        net_.UseMachine(c.machine);
        MonitorAssetInf t = Read();
        std::vector<std::string> makers, serials;
        for (int i = 0; i < t.count; ++i) {
            makers.push_back(t.maker[i]);
            serials.push_back(t.serial[i]);
        }
        EXPECT_EQ(makers, c.makers);
        EXPECT_EQ(Models(t), c.models);
        EXPECT_EQ(serials, c.serials);
    }
}

TEST(SplitMonitorDeviceID, HardwareIdAndDriverKeyCutToTheirFields) {
    struct Case {
        std::string id, hardwareId, driverKey;
    } cases[] = {
        {"MONITOR\\DEL4005\\{4D36E96E-E325-11CE-BFC1-08002BE10318}\\0001", "MONITOR\\DEL4005",
         "{4D36E96E-E325-11CE-BFC1-08002BE10318}\\0001"},
        {"MONITOR\\Default_Monitor", "MONITOR\\Default_Monitor", ""},
        {"", "", ""},
        {"MONITOR\\" + std::string(200, 'A') + "\\" + std::string(100, 'B'),
         "MONITOR\\" + std::string(119, 'A'), std::string(63, 'B')},
    };
    for (const auto& c : cases) {
        char hardwareId[128], driverKey[64];
        kal::holdings::SplitMonitorDeviceID(c.id.c_str(), hardwareId, driverKey);
        EXPECT_EQ(hardwareId, c.hardwareId);
        EXPECT_EQ(driverKey, c.driverKey);
    }
}

}  // namespace
