/*
 * Tests the single-source collectors against a scripted machine. Each test writes instances and
 * faults into the fixture's repository, collects a kind through the fixture, and checks the shown
 * rows, the recorded error boxes and the PartsCollection counters. In the shown rows "~" is an
 * Empty cell and "<Empty>" is the no-value text a collector writes for a Null or undeclared
 * property. "" is a cell holding an empty text, which is also what a kind with no instances
 * yields. A read that cannot start or breaks off raises one box and still delivers the kind.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/servers.h"
#include "views/parts/tests/parts_fixture.h"

namespace kal::parts::testing {
namespace {

using win::Variant;

// MOF text for `count` Win32_Processor instances numbered from 1 (DeviceID CPUi, Name Pi,
// SocketDesignation Ui), all at MaxClockSpeed 1600; a count of 0 gives an empty string.
std::string Processors(int count) {
    std::string mof;
    for (int i = 1; i <= count; ++i)
        mof += "instance of Win32_Processor { DeviceID = \"CPU" + std::to_string(i) +
               "\"; Manufacturer = \"GenuineIntel\"; Name = \"P" + std::to_string(i) +
               "\"; Version = \"Model 9\"; MaxClockSpeed = 1600; SocketDesignation = \"U" +
               std::to_string(i) + "\"; };\n";
    return mof;
}

// MOF text for `count` DMTF_MemoryDevice instances whose Index is the text "1", "2", and so on,
// each with Size 262144.
std::string MemoryDevices(int count) {
    std::string mof;
    for (int i = 1; i <= count; ++i)
        mof += "instance of DMTF_MemoryDevice { Index = \"" + std::to_string(i) +
               "\"; Size = 262144; };\n";
    return mof;
}

using CollectorsOnMachine = PartsMachine;

// The first column is the item number counted from 1, not the Index property: memory rows read
// "1","A". Null properties show the no-value text, an empty text stays "", and a kind without
// instances still gives one row of empty texts, one per label. The fifth Bluetooth cell stays
// Empty in the shown cases.
TEST_F(CollectorsOnMachine, SingleClassKindsTableByInstances) {
    struct Case {
        const char* name;
        PartKindId kind;
        std::string instances;
        Rows expected;
    } cases[] = {
        {"no processor", PartKindId::kCpu, "", {{"", "", "", "", "", ""}}},
        {"one processor, Null version",
         PartKindId::kCpu,
         R"mof(instance of Win32_Processor { DeviceID = "CPU0"; Manufacturer = "GenuineIntel";
            Name = "Pentium 4"; Version = NULL; MaxClockSpeed = 2992; SocketDesignation = "S478"; };)mof",
         {{"1", "GenuineIntel", "Pentium 4", kNoValue, "2992", "S478"}}},
        {"two memory devices",
         PartKindId::kMemory,
         R"mof(instance of DMTF_MemoryDevice { Index = "A"; Size = 524288; };
            instance of DMTF_MemoryDevice { Index = "B"; Size = NULL; };)mof",
         {{"1", "A", "524288"}, {"2", "B", kNoValue}}},
        {"CD/DVD drive as the provider serves it",
         PartKindId::kCdDvd,
         R"mof(instance of Kalvorn_CDROMDrive { Index = "1"; DeviceID = "MATSHITA UJDA750";
            DeviceType = 2; SerialNO = NULL; FirmwareRevision = "1.50"; };
            instance of Kalvorn_CDROMDrive { Index = "2"; DeviceID = NULL; DeviceType = 2; };)mof",
         {{"1", "MATSHITA UJDA750", kNoValue, "1.50"}, {"2", kNoValue, kNoValue, kNoValue}}},
        {"no modem", PartKindId::kModem, "", {{"", "", "", "", "", ""}}},
        {"one modem",
         PartKindId::kModem,
         R"mof(instance of Win32_POTSModem { DeviceID = "PCI\\M"; AttachedTo = "COM3";
            Caption = "AC97 Modem"; Description = NULL; DeviceType = "Internal Modem"; };)mof",
         {{"1", "COM3", "AC97 Modem", kNoValue, "PCI\\M", "Internal Modem"}}},
        {"Bluetooth: empty description, Null name",
         PartKindId::kBluetooth,
         R"mof(instance of Kalvorn_Bluetooth { Index = "1"; Description = "";
            MACAddress = "00:0a:95:9d:68:16"; Manufacturer = "Kalvorn"; Name = NULL; };)mof",
         {{"1", "", "00:0a:95:9d:68:16", "Kalvorn", kNoCell}}},
        {"two battery packs",
         PartKindId::kBatteryPack,
         R"mof(instance of DMTF_PortableBattery { Index = "1"; PortableBatterySerialNumber = "B1";
            PortableBatteryDesignCapacity = 4400; };
            instance of DMTF_PortableBattery { Index = "2"; PortableBatterySerialNumber = NULL;
            PortableBatteryDesignCapacity = NULL; };)mof",
         {{"1", "B1", "4400"}, {"2", kNoValue, kNoValue}}},
        {"undocked station",
         PartKindId::kDockingStation,
         R"mof(instance of Kalvorn_DockingStation { Index = "1"; Status = "Undocked"; };)mof",
         {{"1", kNoValue, "Undocked"}}},
        {"docked station",
         PartKindId::kDockingStation,
         R"mof(instance of Kalvorn_DockingStation { Index = "1"; Status = "Docked"; SerialNO = "4026531841"; };)mof",
         {{"1", "4026531841", "Docked"}}},
        {"no dock", PartKindId::kDockingStation, "", {{"", "", ""}}},
        {"two monitors",
         PartKindId::kMonitor,
         R"mof(instance of Kalvorn_ExternalMonitor { Index = "1"; Manufacturer = "Unknown Manufacturer ID(0x4c2d)";
            Model = "SyncMaster"; SerialNO = ""; };
            instance of Kalvorn_ExternalMonitor { Index = "2"; Manufacturer = "Dell"; Model = "";
            SerialNO = "H123"; };)mof",
         {{"1", "Unknown Manufacturer ID(0x4c2d)", "SyncMaster", ""}, {"2", "Dell", "", "H123"}}},
    };
    // Each case rewrites the repository, so no case sees another case's instances.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instances(c.instances);
        EXPECT_EQ(CollectShown(c.kind), c.expected);
    }
    // None of these reads fails, so no box is raised across all cases.
    EXPECT_TRUE(Boxes().empty());
}

// The item number is held as a 16-bit integer and MaxClockSpeed as the integer WMI delivers.
// Memory Size is stored as text, although the class declares it uint32.
TEST_F(CollectorsOnMachine, ValuesKeepTheirTypeExceptTextColumns) {
    Instances(Processors(1) + MemoryDevices(1));
    PartValueTable cpu = Collect(PartKindId::kCpu);
    EXPECT_EQ(cpu.At(0, 0), Variant(win::SHORT{1}));
    EXPECT_EQ(cpu.At(0, 4), Variant(1600)) << "MaxClockSpeed as WMI gives it";
    PartValueTable memory = Collect(PartKindId::kMemory);
    EXPECT_EQ(memory.At(0, 2), Variant("262144")) << "Size is a text column";
}

// Eight processors and twelve memory devices: every item is delivered, the last ones with their
// own values. shownItemCount follows the kind collected last, so it is 8 before the memory run.
TEST_F(CollectorsOnMachine, ItemsBeyondTheOldCapacityKeepTheirValues) {
    Instances(Processors(8) + MemoryDevices(12));
    Rows cpus = CollectShown(PartKindId::kCpu);
    ASSERT_EQ(cpus.size(), 8u);
    EXPECT_EQ(cpus[6],
              (std::vector<std::string>{"7", "GenuineIntel", "P7", "Model 9", "1600", "U7"}));
    EXPECT_EQ(collection_.shownItemCount, 8);
    Rows memory = CollectShown(PartKindId::kMemory);
    ASSERT_EQ(memory.size(), 12u);
    EXPECT_EQ(memory[11], (std::vector<std::string>{"12", "12", "262144"}));
    EXPECT_TRUE(Boxes().empty());
}

// Only CIM_Processor and a Bluetooth class with two properties exist here. Labels whose property
// the class does not declare show the no-value text, and no box is raised.
TEST_F(CollectorsOnMachine, PropertiesTheClassLacksShowNoValue) {
    Repository(R"mof(
class CIM_Processor { [key] string DeviceID; string Manufacturer; string Name; };
instance of CIM_Processor { DeviceID = "CPU0"; Manufacturer = "AuthenticAMD"; Name = "Athlon"; };
class Kalvorn_Bluetooth { [key] string Index; string MACAddress; };
instance of Kalvorn_Bluetooth { Index = "1"; MACAddress = "00:11:22:33:44:55"; };
)mof");
    EXPECT_EQ(CollectShown(PartKindId::kCpu),
              (Rows{{"1", "AuthenticAMD", "Athlon", kNoValue, kNoValue, kNoValue}}));
    EXPECT_EQ(CollectShown(PartKindId::kBluetooth),
              (Rows{{"1", kNoValue, "00:11:22:33:44:55", kNoValue, kNoCell}}));
    EXPECT_TRUE(Boxes().empty());
}

// Three kinds fail in three ways: a missing class, a denied read, and a query failing before its
// first instance. Each gives one box and a single item whose cells after the item number show the
// no-value text, and that item counts as 1 in keptItemCounts. The processors, read last, are
// unaffected, so shownItemCount ends at 2.
TEST_F(CollectorsOnMachine, AReadThatCannotStartShowsTheBoxAndOneItemOfNoValue) {
    Instances(Processors(2) + MemoryDevices(3));
    Faults(
        "[wmi.missing]\nKalvorn_Bluetooth = yes\n[wmi.deny]\nKalvorn_ExternalMonitor = read\n"
        "[wmi.fail]\nDMTF_MemoryDevice = after 0\n");
    EXPECT_EQ(CollectShown(PartKindId::kBluetooth),
              (Rows{{"1", kNoValue, kNoValue, kNoValue, kNoCell}}));
    EXPECT_EQ(CollectShown(PartKindId::kMonitor), (Rows{{"1", kNoValue, kNoValue, kNoValue}}));
    EXPECT_EQ(CollectShown(PartKindId::kMemory), (Rows{{"1", kNoValue, kNoValue}}));
    EXPECT_EQ(CollectShown(PartKindId::kCpu).size(), 2u);
    EXPECT_EQ(Boxes(), std::vector<std::string>(3, kFailureBox));
    EXPECT_EQ(collection_.shownItemCount, 2);
    EXPECT_EQ(collection_.keptItemCounts[static_cast<std::size_t>(PartKindId::kBluetooth)], 1);
}

// The query fails after two of five instances: the two already read are kept, and one box reports
// the break.
TEST_F(CollectorsOnMachine, AWalkThatBreaksOffKeepsItsItemsAndSaysSo) {
    Instances(MemoryDevices(5));
    Faults("[wmi.fail]\nDMTF_MemoryDevice = after 2\n");
    EXPECT_EQ(CollectShown(PartKindId::kMemory),
              (Rows{{"1", "1", "262144"}, {"2", "2", "262144"}}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kFailureBox});
}

// The machine is declared unreachable. Every kind raises one box, Display and HDD two, and
// delivers one no-value item. The network adapters are the exception: their list is empty and
// shows as one row of empty texts.
TEST_F(CollectorsOnMachine, AnUnreachableMachineFailsEveryQuery) {
    auto gone = net_.AddMachine("GONE");
    net_.WriteFile(gone, "machine.ini", "[identity]\nos = XP\n[network]\nunreachable = yes\n");
    net_.WriteFile(gone, "wmi/root_cimv2.mof", kClasses);
    state_.machineName = "GONE";
    const Rows adapterNothing{{"", "", "", "", "", "", ""}};
    for (const PartKind& kind : kPartKinds) {
        SCOPED_TRACE(kind.selector);
        // Boxes() accumulates since SetUp, so the count is taken before each kind.
        const std::size_t before = Boxes().size();
        Rows shown = CollectShown(kind.id);
        if (kind.id == PartKindId::kNetworkAdapter) {
            EXPECT_EQ(shown, adapterNothing) << "the pass without an adapter lists nothing";
        } else {
            std::vector<std::string> oneItem{"1"};
            oneItem.resize(kind.LabelCount(), kNoValue);
            if (kind.id == PartKindId::kBluetooth) oneItem.back() = kNoCell;
            EXPECT_EQ(shown, Rows{oneItem});
        }
        const bool twoSources = kind.id == PartKindId::kDisplay || kind.id == PartKindId::kHdd;
        EXPECT_EQ(Boxes().size() - before, twoSources ? 2u : 1u);
    }
}

// The box takes its title from text 103 and its message from text 102 of the installed component,
// in the order the scripted desktop records it.
TEST_F(CollectorsOnMachine, TheBoxTakesTheComponentsTextsOrIsLeftOut) {
    Faults("[wmi.missing]\nWin32_POTSModem = yes\n");
    ASSERT_EQ(
        plat::testing::InstallResources(pc_, "KALPieces", {{102, "Objekt fehlt."}, {103, "Teile"}}),
        win::S_OK);
    Collect(PartKindId::kModem);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Teile | Objekt fehlt. | 0 | OK"});

    // A component that cannot give the texts: no box, the kind is still delivered.
    ASSERT_EQ(plat::testing::InstallResources(pc_, "KALPieces", {{103, "Teile"}}), win::S_OK);
    EXPECT_EQ(CollectShown(PartKindId::kModem),
              (Rows{{"1", kNoValue, kNoValue, kNoValue, kNoValue, kNoValue}}));
    EXPECT_EQ(Boxes().size(), 1u);
}

// Only a flag of kAllRun makes an All run, which keeps the kind's table and adds its rows to
// allRowTotal; keptItemCounts is set on every run.
TEST_F(CollectorsOnMachine, AllRunsKeepTheirTablesAndCountTheirRows) {
    Instances(Processors(2));
    collection_.allRowTotal = 5;
    PartValueTable single = Collect(PartKindId::kCpu, 0);
    EXPECT_EQ(collection_.allRowTotal, 5);
    EXPECT_TRUE(collection_.keptValueTables[0].Empty());
    EXPECT_EQ(collection_.keptItemCounts[0], 2);

    Collect(PartKindId::kCpu, 2);  // only exactly 1 is an All run
    EXPECT_EQ(collection_.allRowTotal, 5);

    Collect(PartKindId::kCpu, kAllRun);
    // 2 items × 6 labels = 12: an All run adds one row per label of each item.
    EXPECT_EQ(collection_.allRowTotal, 5 + 12);
    EXPECT_EQ(collection_.keptValueTables[0], single);
    EXPECT_EQ(collection_.keptValueTables[0].ItemCount(), 2u);
    EXPECT_EQ(collection_.keptValueTables[0].ColumnCount(), 6u);

    // A kind that found nothing still takes its rows.
    Collect(PartKindId::kMonitor, kAllRun);
    // The empty monitor kind counts as one item, so 1 × 4 labels = 4 rows, and shownItemCount is
    // 1.
    EXPECT_EQ(collection_.allRowTotal, 5 + 12 + 4);
    EXPECT_EQ(collection_.shownItemCount, 1);
}

}  // namespace
}  // namespace kal::parts::testing
