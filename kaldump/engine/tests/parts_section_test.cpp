/*
 * Checks the parts section through SectionsFixture, block by block in fixed catalogue order.
 * AddMachine takes WMI instance text, optional fault rules and resource texts. Export runs the
 * section and returns the file text, Block cuts out the lines under one block title, and Log gives
 * the parsed log entries. Group and Join build the expected Block lines, so every comparison
 * covers every line of a block, including the blank line that closes each group. The tests pin
 * each kind's numbering, its handling of Null and absent values, its filters, and the place and
 * count of each log entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kaldump/engine/tests/sections_fixture.h"

namespace {

using kal::dump::kPartsSection;
using kal::dump::testing::Block;
using kal::dump::testing::kNoValue;
using kal::dump::testing::LogEntry;
using Texts = std::vector<std::string>;

// Each log entry's error begins with its number and a blank. The tests match only this prefix, so
// the message wording is left open.
constexpr const char* kInvalidClass = "-2147217392 ";
constexpr const char* kNotFound = "-2147217406 ";
constexpr const char* kAccessDenied = "-2147217405 ";

// The value lines of one group: "    label = value" for each pair, then the empty line.
Texts Group(const std::vector<std::pair<std::string, std::string>>& lines) {
    // Every group ends with an empty string, the blank line written after it. A group of k values
    // therefore takes k + 1 lines, and a memory group takes 3 + 1 = 4.
    Texts group;
    for (const auto& [label, value] : lines) group.push_back("    " + label + " = " + value);
    group.emplace_back();
    return group;
}
// Concatenates groups in order, so an expected block lists its parts in walk order.
Texts Join(std::initializer_list<Texts> groups) {
    Texts all;
    for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
    return all;
}

// The places of the log's entries, and whether each entry's number starts as given.
Texts Places(const std::vector<LogEntry>& log) {
    // Keeps only the place of each entry, so the order and count of places can be compared on
    // their own.
    Texts places;
    for (const auto& entry : log) places.push_back(entry.place);
    return places;
}

class PartsSectionTest : public kal::dump::testing::SectionsFixture {};

// A machine with no part at all: every block in catalogue order with the values each kind
// shows when it finds nothing, and nothing logged.
TEST_F(PartsSectionTest, MachineWithoutPartsGivesEveryBlockOnce) {
    // No instances. CPU and HDD still write one group with index 1 and the no-value text. The
    // other kinds write one group with an empty index and empty values.
    AddMachine("");
    const std::string nv = kNoValue;
    EXPECT_EQ(Export(kPartsSection),
              "Parts Information\r\n"
              "  CPU\r\n"
              "    Index = 1\r\n    Manufacturer = " +
                  nv + "\r\n    Name = " + nv + "\r\n    Version = " + nv +
                  "\r\n    MAX Clock Speed = " + nv + "\r\n    Socket Designation = " + nv +
                  "\r\n\r\n"
                  "  Memory\r\n    Index = \r\n    SLOTs = \r\n    Capacity = \r\n\r\n"
                  "  Display\r\n    Index = \r\n    Horizontal Resolution = \r\n"
                  "    Vertical Resolution = \r\n    Chip Type = \r\n    RAM Size = \r\n\r\n"
                  "  HDD\r\n    Index = 1\r\n    Model = " +
                  nv + "\r\n    Size = " + nv + "\r\n    Serial No = " + nv +
                  "\r\n    Firmware Revision = " + nv +
                  "\r\n\r\n"
                  "  CD,DVD\r\n    Index = \r\n    Model = \r\n    Serial No = \r\n"
                  "    Firmware Revision = \r\n\r\n"
                  "  Modem\r\n    Index = \r\n    Attached To = \r\n    Caption = \r\n"
                  "    Description = \r\n    Device ID = \r\n    Device Type = \r\n\r\n"
                  "  Network Adapter\r\n    Index = \r\n    Adapter Type = \r\n"
                  "    Description = \r\n    IP Address = \r\n    MAC Address = \r\n"
                  "    Manufacturer = \r\n    Name = \r\n\r\n"
                  "  Bluetooth\r\n    Index = \r\n    Description = \r\n    MAC Address = \r\n"
                  "    Manufacturer = \r\n    Name = \r\n\r\n"
                  "  Battery Pack\r\n    Index = \r\n    Serial No = \r\n    Capacity = \r\n\r\n"
                  "  Docking Station\r\n    Index = \r\n    Docking Reference Number = \r\n"
                  "    Status = \r\n\r\n"
                  "  Monitor\r\n    Index = \r\n    Manufacturer = \r\n    Model = \r\n"
                  "    Serial No = \r\n\r\n");
    // Finding no parts is not a failure, so nothing is logged.
    EXPECT_TRUE(Log().empty());
}

// Every processor is written with its own number; one processor gives exactly one group.
TEST_F(PartsSectionTest, EachProcessorHasItsOwnGroup) {
    // Version = NULL on the second processor is written as kNoValue.
    AddMachine(R"(
instance of Win32_Processor { DeviceID = "CPU0"; Manufacturer = "GenuineIntel";
    Name = "Xeon A"; Version = "Model 2"; MaxClockSpeed = 2400; SocketDesignation = "CPU 1"; };
instance of Win32_Processor { DeviceID = "CPU1"; Manufacturer = "GenuineIntel";
    Name = "Xeon B"; Version = NULL; MaxClockSpeed = 2800; SocketDesignation = "CPU 2"; };
)");
    const std::string text = Export(kPartsSection);
    // The first group follows the block title directly, with no blank line between them.
    EXPECT_TRUE(text.starts_with("Parts Information\r\n  CPU\r\n    Index = 1\r\n"));
    EXPECT_EQ(Block(text, "CPU"), Join({Group({{"Index", "1"},
                                               {"Manufacturer", "GenuineIntel"},
                                               {"Name", "Xeon A"},
                                               {"Version", "Model 2"},
                                               {"MAX Clock Speed", "2400"},
                                               {"Socket Designation", "CPU 1"}}),
                                        Group({{"Index", "2"},
                                               {"Manufacturer", "GenuineIntel"},
                                               {"Name", "Xeon B"},
                                               {"Version", kNoValue},
                                               {"MAX Clock Speed", "2800"},
                                               {"Socket Designation", "CPU 2"}})}));
    EXPECT_TRUE(Log().empty());
}

// Parts whose keys are not 1 to n are all written, each once, numbered in walk order.
TEST_F(PartsSectionTest, KeysWithGapsAreAllWritten) {
    // Index counts parts in walk order, while SLOTs shows the part's own key. Keys 1, 2 and 5 give
    // Index 1, 2, 3 with SLOTs 1, 2, 5, and Capacity is Size unchanged: 5 * 256 = 1280.
    std::string mof;
    for (int key : {1, 2, 5})
        mof += "instance of DMTF_MemoryDevice { Index = \"" + std::to_string(key) +
               "\"; Size = " + std::to_string(key * 256) + "; };\n";
    mof += R"mof(
instance of Kalvorn_CDROMDrive { Index = "3"; DeviceID = "DVD-ROM SD-R2412"; FirmwareRevision = "1A2B"; };
instance of Kalvorn_ExternalMonitor { Index = "2"; Manufacturer = "Kalvorn"; Model = "KV-17"; SerialNO = "A1"; };
instance of Kalvorn_ExternalMonitor { Index = "9"; Manufacturer = "Unknown Manufacturer ID(0x1234)"; Model = ""; SerialNO = "B2"; };
)mof";
    AddMachine(mof);
    const std::string text = Export(kPartsSection);
    EXPECT_EQ(Block(text, "Memory"),
              Join({Group({{"Index", "1"}, {"SLOTs", "1"}, {"Capacity", "256"}}),
                    Group({{"Index", "2"}, {"SLOTs", "2"}, {"Capacity", "512"}}),
                    Group({{"Index", "3"}, {"SLOTs", "5"}, {"Capacity", "1280"}})}));
    // The only CD drive has key 3 and is written as Index 1. Its absent serial number reads
    // kNoValue.
    EXPECT_EQ(Block(text, "CD,DVD"), Group({{"Index", "1"},
                                            {"Model", "DVD-ROM SD-R2412"},
                                            {"Serial No", kNoValue},
                                            {"Firmware Revision", "1A2B"}}));
    // The monitor's lines carry the processor maker's, the CD,DVD model's and the disk serial
    // number's labels.
    EXPECT_EQ(Block(text, "Monitor"),
              Join({Group({{"Index", "1"},
                           {"Manufacturer", "Kalvorn"},
                           {"Model", "KV-17"},
                           {"Serial No", "A1"}}),
                    Group({{"Index", "2"},
                           {"Manufacturer", "Unknown Manufacturer ID(0x1234)"},
                           {"Model", ""},
                           {"Serial No", "B2"}})}));
    EXPECT_TRUE(Log().empty());
}

// 40 parts at 4 lines each make 160 lines. SLOTs shows the key text "M40" exactly as given, so a
// key need not be a number.
TEST_F(PartsSectionTest, ManyPartsAreWrittenInWalkOrder) {
    std::string mof;
    for (int key = 1; key <= 40; ++key)
        mof += "instance of DMTF_MemoryDevice { Index = \"M" + std::to_string(key) +
               "\"; Size = " + std::to_string(key) + "; };\n";
    AddMachine(mof);
    const Texts block = Block(Export(kPartsSection), "Memory");
    ASSERT_EQ(block.size(), 40u * 4);
    EXPECT_EQ(Texts(block.end() - 4, block.end()),
              Group({{"Index", "40"}, {"SLOTs", "M40"}, {"Capacity", "40"}}));
}

// Null values: NoValueText, but the Bluetooth name is written as WMI gives it; a dock serial
// number is unsigned.
TEST_F(PartsSectionTest, NullValuesAndDockSerialNumbers) {
    // The Bluetooth Name Null is written empty, while its MAC Null reads kNoValue. The dock serial
    // "-1294967296" is read as an unsigned 32-bit value: -1294967296 + 4294967296 = 3000000000.
    AddMachine(R"(
instance of Kalvorn_Bluetooth { Index = "1"; Description = ""; MACAddress = NULL; Manufacturer = "Kalvorn"; Name = NULL; };
instance of Kalvorn_DockingStation { Index = "1"; Status = "Undocked"; SerialNO = NULL; };
instance of Kalvorn_DockingStation { Index = "2"; Status = "Docked"; SerialNO = "-1294967296"; };
instance of DMTF_PortableBattery { Index = "1"; PortableBatterySerialNumber = NULL; PortableBatteryDesignCapacity = 4400; };
)");
    const std::string text = Export(kPartsSection);
    EXPECT_EQ(Block(text, "Bluetooth"), Group({{"Index", "1"},
                                               {"Description", ""},
                                               {"MAC Address", kNoValue},
                                               {"Manufacturer", "Kalvorn"},
                                               {"Name", ""}}));
    EXPECT_EQ(
        Block(text, "Docking Station"),
        Join({Group(
                  {{"Index", "1"}, {"Docking Reference Number", kNoValue}, {"Status", "Undocked"}}),
              Group({{"Index", "2"},
                     {"Docking Reference Number", "3000000000"},
                     {"Status", "Docked"}})}));
    EXPECT_EQ(Block(text, "Battery Pack"),
              Group({{"Index", "1"}, {"Serial No", kNoValue}, {"Capacity", "4400"}}));
    EXPECT_TRUE(Log().empty());
}

// The panel and the first adapter configuration; the memory in whole megabytes, halves to even.
TEST_F(PartsSectionTest, DisplayJoinsPanelAndAdapter) {
    // 3670016 bytes is 3.5 MB and rounds half to even, giving 4; 2621440 is 2.5 MB, giving 2. Only
    // the first video configuration counts, so adapter "B" is ignored. A missing panel gives
    // kNoValue resolutions, a panel reporting 0 writes "0", and a missing adapter gives kNoValue
    // chip type and RAM.
    const struct {
        const char* instances;
        Texts block;
    } cases[] = {
        {R"(instance of Kalvorn_LCDPanel { Index = "1"; HorizontalResolution = 1024; VerticalResolution = 768; };
instance of Win32_VideoConfiguration { Name = "A"; AdapterChipType = "Intel 855GM"; AdapterRAM = 3670016; };
instance of Win32_VideoConfiguration { Name = "B"; AdapterChipType = "second"; AdapterRAM = 1; };)",
         Group({{"Index", "1"},
                {"Horizontal Resolution", "1024"},
                {"Vertical Resolution", "768"},
                {"Chip Type", "Intel 855GM"},
                {"RAM Size", "4"}})},
        {R"(instance of Win32_VideoConfiguration { Name = "A"; AdapterChipType = NULL; AdapterRAM = 2621440; };)",
         Group({{"Index", "1"},
                {"Horizontal Resolution", kNoValue},
                {"Vertical Resolution", kNoValue},
                {"Chip Type", kNoValue},
                {"RAM Size", "2"}})},
        {R"(instance of Kalvorn_LCDPanel { Index = "1"; HorizontalResolution = 0; VerticalResolution = 0; };)",
         Group({{"Index", "1"},
                {"Horizontal Resolution", "0"},
                {"Vertical Resolution", "0"},
                {"Chip Type", kNoValue},
                {"RAM Size", kNoValue}})},
    };
    for (const auto& c : cases) {
        AddMachine(c.instances);
        EXPECT_EQ(Block(Export(kPartsSection), "Display"), c.block) << c.instances;
        EXPECT_TRUE(Log().empty());
    }
}

// Disks are counted by Win32_DiskDrive and paired by position with the option-device list.
TEST_F(PartsSectionTest, DisksArePairedByPosition) {
    // The second disk has no second option-device entry, so its serial number and firmware are
    // written empty rather than as kNoValue. Its Null Size reads kNoValue.
    AddMachine(R"(
instance of Win32_DiskDrive { DeviceID = "D0"; Model = "IC25N040"; Size = 40007761920; };
instance of Win32_DiskDrive { DeviceID = "D1"; Model = "USB Disk"; Size = NULL; };
instance of Kalvorn_DiskDrive { Index = "1"; SerialNO = "MPA2B0X"; FirmwareRevision = NULL; };
)");
    EXPECT_EQ(Block(Export(kPartsSection), "HDD"), Join({Group({{"Index", "1"},
                                                                {"Model", "IC25N040"},
                                                                {"Size", "40007761920"},
                                                                {"Serial No", "MPA2B0X"},
                                                                {"Firmware Revision", kNoValue}}),
                                                         Group({{"Index", "2"},
                                                                {"Model", "USB Disk"},
                                                                {"Size", kNoValue},
                                                                {"Serial No", ""},
                                                                {"Firmware Revision", ""}})}));
    EXPECT_TRUE(Log().empty());
}

// Adapters without a MAC address or made by Microsoft are left out; each listed one shows the
// first address of its configuration.
TEST_F(PartsSectionTest, NetworkAdaptersAreFilteredAndAddressed) {
    // The adapter with a Null MAC is dropped, and so is the one whose maker matches the excluded
    // name in another letter case. The three listed adapters are renumbered 1 to 3. IP Address
    // takes only the first element of the array. A Null IPAddress reads kNoValue, and so does a
    // missing configuration, whose lookup failure is the one log entry.
    AddMachine(R"(
instance of Win32_NetworkAdapter { DeviceID = "0"; Index = 0; MACAddress = NULL; Manufacturer = "Intel"; Name = "no MAC"; };
instance of Win32_NetworkAdapter { DeviceID = "1"; Index = 1; AdapterType = "Ethernet 802.3"; Description = "PRO/100";
    MACAddress = "00:0D:60:11:22:33"; Manufacturer = "Intel"; Name = "Intel PRO/100"; };
instance of Win32_NetworkAdapter { DeviceID = "2"; Index = 2; MACAddress = "20:41:53:59:4E:FF"; Manufacturer = "microSOFT"; Name = "RAS"; };
instance of Win32_NetworkAdapter { DeviceID = "3"; Index = 3; AdapterType = NULL; Description = "Wireless";
    MACAddress = "00:0E:35:44:55:66"; Manufacturer = NULL; Name = "Wireless"; };
instance of Win32_NetworkAdapter { DeviceID = "4"; Index = 4; MACAddress = "00:00:00:00:00:01"; Manufacturer = "Kalvorn"; Name = "Dock NIC"; };
instance of Win32_NetworkAdapterConfiguration { Index = 1; IPAddress = {"10.1.2.3", "10.1.2.4"}; };
instance of Win32_NetworkAdapterConfiguration { Index = 3; IPAddress = NULL; };
)");
    EXPECT_EQ(Block(Export(kPartsSection), "Network Adapter"),
              Join({Group({{"Index", "1"},
                           {"Adapter Type", "Ethernet 802.3"},
                           {"Description", "PRO/100"},
                           {"IP Address", "10.1.2.3"},
                           {"MAC Address", "00:0D:60:11:22:33"},
                           {"Manufacturer", "Intel"},
                           {"Name", "Intel PRO/100"}}),
                    Group({{"Index", "2"},
                           {"Adapter Type", kNoValue},
                           {"Description", "Wireless"},
                           {"IP Address", kNoValue},
                           {"MAC Address", "00:0E:35:44:55:66"},
                           {"Manufacturer", kNoValue},
                           {"Name", "Wireless"}}),
                    Group({{"Index", "3"},
                           {"Adapter Type", kNoValue},
                           {"Description", kNoValue},
                           {"IP Address", kNoValue},
                           {"MAC Address", "00:00:00:00:00:01"},
                           {"Manufacturer", "Kalvorn"},
                           {"Name", "Dock NIC"}})}));
    // The configuration that does not exist.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].place, "Parts Information (Network Adapter)");
    EXPECT_TRUE(Log()[0].error.starts_with(kNotFound)) << Log()[0].error;
}

// A class that cannot be read: one part of NoValueText (the Bluetooth name empty) and the
// failure logged at both check points; a walk that breaks off keeps the parts it gave.
TEST_F(PartsSectionTest, FailingClassesAreLoggedUnderTheirKind) {
    // Memory fails after two parts and keeps both groups, and that failure is logged first because
    // Memory comes before Bluetooth. The missing Bluetooth class is logged twice.
    std::string mof;
    for (int key = 1; key <= 3; ++key)
        mof += "instance of DMTF_MemoryDevice { Index = \"" + std::to_string(key) +
               "\"; Size = 512; };\n";
    AddMachine(mof,
               "[wmi.missing]\nKalvorn_Bluetooth = yes\n[wmi.fail]\nDMTF_MemoryDevice = after 2\n");
    const std::string text = Export(kPartsSection);
    EXPECT_EQ(Block(text, "Bluetooth"), Group({{"Index", "1"},
                                               {"Description", kNoValue},
                                               {"MAC Address", kNoValue},
                                               {"Manufacturer", kNoValue},
                                               {"Name", ""}}));
    EXPECT_EQ(Block(text, "Memory"),
              Join({Group({{"Index", "1"}, {"SLOTs", "1"}, {"Capacity", "512"}}),
                    Group({{"Index", "2"}, {"SLOTs", "2"}, {"Capacity", "512"}})}));
    const auto log = Log();
    EXPECT_EQ(Places(log), (Texts{"Parts Information (Memory)", "Parts Information (Bluetooth)",
                                  "Parts Information (Bluetooth)"}));
    for (const auto& entry : log) {
        if (entry.place.ends_with("(Bluetooth)")) {
            EXPECT_TRUE(entry.error.starts_with(kInvalidClass)) << entry.error;
        }
    }
}

// WMI refusing the machine: every reader logs at its check points (the processor and memory
// readers once) and the section keeps its layout.
TEST_F(PartsSectionTest, RefusedMachineLogsEveryReader) {
    // Access is denied for the whole machine. Monitor writes one group with kNoValue, while
    // Network Adapter writes one group with every value empty.
    AddMachine("", "[wmi]\naccess = deny\n");
    const std::string text = Export(kPartsSection);
    EXPECT_EQ(Block(text, "Monitor"), Group({{"Index", "1"},
                                             {"Manufacturer", kNoValue},
                                             {"Model", kNoValue},
                                             {"Serial No", kNoValue}}));
    EXPECT_EQ(Block(text, "Network Adapter"), Group({{"Index", ""},
                                                     {"Adapter Type", ""},
                                                     {"Description", ""},
                                                     {"IP Address", ""},
                                                     {"MAC Address", ""},
                                                     {"Manufacturer", ""},
                                                     {"Name", ""}}));
    Texts expected{"Parts Information (CPU)", "Parts Information (Memory)"};
    // Under "External Monitor" the log place differs from the block title "Monitor". Each of these
    // kinds is logged twice, CPU and Memory once.
    for (const char* kind : {"Display", "HDD", "CD,DVD", "Modem", "Network Adapter", "Bluetooth",
                             "Battery Pack", "Docking Station", "External Monitor"}) {
        expected.push_back(std::string("Parts Information (") + kind + ")");
        expected.push_back(expected.back());
    }
    const auto log = Log();
    EXPECT_EQ(Places(log), expected);
    for (const auto& entry : log)
        EXPECT_TRUE(entry.error.starts_with(kAccessDenied)) << entry.error;
}

// A label the component cannot give reads "Error : No Local Data"; its values are still
// written, and the failure is logged once.
TEST_F(PartsSectionTest, MissingLabelIsWrittenAsNoLocalData) {
    // With ids 352 and 1003 removed, the memory capacity label reads the no-data text. The failure
    // is logged once under the bare section name with 326.
    auto pieces = plat::testing::SampleResourceTexts("KALPieces");
    pieces.erase(352);
    pieces.erase(1003);
    AddMachine(R"(instance of DMTF_MemoryDevice { Index = "1"; Size = 1024; };)", "", pieces);
    const std::string text = Export(kPartsSection);
    EXPECT_EQ(Block(text, "Memory"),
              Group({{"Index", "1"}, {"SLOTs", "1"}, {"Error : No Local Data", "1024"}}));
    // The monitor's own ids are not the exporter's: its labels are all there.
    EXPECT_EQ(Block(text, "Monitor")[3], "    Serial No = ");
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].place, "Parts Information");
    EXPECT_TRUE(log[0].error.starts_with("326 ")) << log[0].error;
}

}  // namespace
