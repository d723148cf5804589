/*
 * Runs the standard section's export on prepared machines and checks the text it writes and the
 * log it leaves. Each test builds a machine through the fixture's AddMachine (instances, settings,
 * texts or classes), calls Export, then compares a group's block through BlockValues and its log
 * entries through LogOf under the group's Place. Set and Join build the expected value lists, each
 * set closed by the "|" separator. The first test instead drives the real form through a scripted
 * desktop and compares the whole written file with a golden copy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kaldump/engine/form1.h"
#include "kaldump/standard/std_readers.h"
#include "kaldump/standard/tests/standard_fixture.h"
#include "platform/ui/desktop.h"

namespace {

using kal::dump::kStdGroupReaders;
using kal::dump::testing::BlockValues;
using kal::dump::testing::Bytes;
using kal::dump::testing::kNoValue;
using kal::dump::testing::LogEntry;
using Values = std::vector<std::string>;
namespace fs = std::filesystem;

// Prefix of the logged error text that the not-found test expects for a key with no instance.
constexpr const char* kNotFound = "-2147217406 ";

// `count` copies of `value`, then the separator.
Values Set(std::size_t count, const std::string& value) {
    // For example Set(3, "x") gives {"x", "x", "x", "|"}; the closing "|" is needed because the
    // lists are compared with BlockValues as a whole.
    Values values(count, value);
    values.push_back("|");
    return values;
}
Values Join(std::initializer_list<Values> sets) {
    Values all;
    // Concatenates in order: Join({{"1"}, Set(4, nv)}) gives "1", four nv, then "|", which is one
    // set of five values.
    for (const auto& set : sets) all.insert(all.end(), set.begin(), set.end());
    return all;
}
std::string Place(const std::string& displayName) {
    // The log place of a group: Place("DMTF|Disks|002") is "Standard Information
    // (DMTF|Disks|002)".
    return "Standard Information (" + displayName + ")";
}

class StandardSectionTest : public kal::dump::testing::StandardFixture {};

// The sample notebook exported as the console starts KALDump, its section alone.
TEST_F(StandardSectionTest, SampleNotebookGivesTheGoldenSection) {
    // UseMachine selects the copy by its name, so the form below works against it.
    auto machine = net_.CopyMachine(kal::dump::testing::SampleMachine(), "NB-SALES01");
    net_.UseMachine("NB-SALES01");
    // Both servers must register, or the export would fail for reasons this test does not check;
    // ASSERT stops the test there.
    ASSERT_EQ(plat::testing::InstallServer(
                  machine, "C:\\Program Files\\Kalvorn\\Orvanel\\KALReach.ocx", "libKALReach.so"),
              win::S_OK);
    ASSERT_EQ(
        plat::testing::InstallServer(machine, "C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL",
                                     "libkalresources.so"),
        win::S_OK);
    // The scripted desktop stands in for the user while the message loop runs: the form gets a
    // click on Command1 and the save path C:\out.txt.
    auto desktop = plat::ui::UseScriptedDesktop();
    desktop->Push("save C:\\out.txt");
    desktop->Push("form click Command1");
    // Only the standard section is passed, so the file holds that section alone.
    const kal::dump::SectionWriter sections[] = {kal::dump::kStandardSection};
    {
        // The form lives in its own scope so it is destroyed before the desktop is reset below.
        kal::dump::Form1 form("KALDump.exe", sections);
        form.Load();
        plat::ui::RunMessageLoop();
    }
    plat::ui::SetDesktop(nullptr);
    EXPECT_EQ(Bytes(machine->Folder() / "drive_c/out.txt"),
              Bytes(plat::testing::SourcePath("kaldump/standard/tests/nb_sales01_standard.txt")));
    // A run without failures leaves no log file beside the export.
    EXPECT_FALSE(fs::exists(machine->Folder() / "drive_c/KALDump.Log"));
}

// Classes without instances: one set of fill values per group, nothing logged.
TEST_F(StandardSectionTest, GroupsWithoutInstancesShowTheirFill) {
    // No instances at all, so every group shows only its fill.
    AddMachine("");
    const std::string text = Export();
    const std::string nv = kNoValue;
    const struct {
        const char* group;
        Values values;
    } cases[] = {
        {"DMTF|ComponentID|001", Set(7, nv)},
        {"DMTF|Disks|002", Set(22, nv)},
        {"DMTF|General Information|001", Set(6, nv)},
        {"DMTF|Keyboard|003", Set(6, nv)},
        {"DMTF|Operating System|001", Set(8, nv)},
        {"DMTF|System BIOS|001", Set(11, nv)},
        {"DMTF|System Slots|003", Set(11, nv)},
        {"DMTF|Video BIOS|001", Join({{"1"}, Set(4, nv)})},
        {"DMTF|Video|002", Set(17, "")},
        {"DMTF|Memory Device|001", Set(23, "")},
        {"DMTF|Memory Device Mapped Address|001", Set(8, "")},
        {"DMTF|Physical Memory Array|001", Set(18, "")},
        {"DMTF|Network Adapter 802 Port|001", Set(13, "")},
        {"DMTF|Network Adapter Driver|001", Set(8, "")},
        {"DMTF|Pointing Device|001", Set(10, nv)},
        {"DMTF|Portable Battery|001", Set(17, "")},
        {"DMTF|Dynamic States|001", Set(2, nv)},
        {"DMTF|System Memory Settings|001", Set(6, nv)},
        {"DMTF|Motherboard|001", Join({{"0"}, Set(2, nv)})},
        {"DMTF|Parallel Ports|003", Set(11, "")},
        {"DMTF|Serial Ports|003", Set(10, "")},
    };
    // Each case is a whole block: some groups fill with NoValueText, others with empty strings,
    // and Video BIOS and Motherboard lead with a fixed value ("1", "0") before their fill.
    for (const auto& c : cases) EXPECT_EQ(BlockValues(text, c.group), c.values) << c.group;
    // Lines end in CRLF; the title comes first, a group's name is indented two spaces and its
    // value lines four.
    EXPECT_TRUE(text.starts_with("Standard Information\r\n  DMTF|ComponentID|001\r\n    "));
    // The section ends on a label with an empty value, then a blank line.
    EXPECT_TRUE(text.ends_with("Serial Port Security Settings = \r\n\r\n"));
    // Empty classes are not failures: nothing is logged.
    EXPECT_EQ(Log(), std::vector<LogEntry>{});
}

// A class the machine lacks: one set of NoValueText, and the failures under the group's place;
// the Motherboard block, whose count fails, too.
TEST_F(StandardSectionTest, MissingClassesShowNoValueTextAndLogUnderTheirGroup) {
    // The [wmi.missing] settings make these four classes absent from the machine.
    AddMachine("",
               "[wmi.missing]\nDMTF_DISKS = yes\nDMTF_GeneralInformation = yes\n"
               "DMTF_PortableBattery = yes\nDMTF_SystemSlot = yes\n");
    const std::string text = Export();
    const struct {
        const char* group;
        std::size_t lines;
        std::size_t entries;
    } cases[] = {
        {"DMTF|Disks|002", 22, 2},
        {"DMTF|General Information|001", 6, 1},
        {"DMTF|Portable Battery|001", 17, 2},
        {"DMTF|System Slots|003", 11, 2},
        {"DMTF|Motherboard|001", 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // Each missing class still writes one full set, as many NoValueText as the group has
        // lines.
        EXPECT_EQ(BlockValues(text, c.group), Set(c.lines, kNoValue));
        const auto entries = LogOf(Place(c.group));
        // Disks, Portable Battery and System Slots log two failures, General Information and
        // Motherboard one; only the error text's prefix is checked.
        EXPECT_EQ(entries.size(), c.entries);
        for (const auto& entry : entries)
            EXPECT_TRUE(entry.error.starts_with("-2147217")) << entry.error;
    }
    // No other group logs anything: 2 + 1 + 2 + 2 + 1 = 8.
    EXPECT_EQ(Log().size(), 8u);
}

// A namespace that cannot be bound: every reader shows its failure values, and each log point
// of a reader logs, the second walk of a two-walk reader included.
TEST_F(StandardSectionTest, ANamespaceThatCannotBeBoundIsLoggedAtEveryLogPoint) {
    // Denying access makes binding the namespace fail for every reader.
    AddMachine("", "[wmi]\naccess = deny\n");
    const std::string text = Export();
    const std::string nv = kNoValue;
    const struct {
        int group;
        Values values;
        std::size_t entries;
    } cases[] = {
        {1, Set(7, nv), 2},
        {3, Set(6, nv), 1},
        {4, Set(6, nv), 2},
        {5, Join({{"1"}, Set(7, nv)}), 1},
        {12, Join({{"1"}, Set(16, nv)}), 2},
        {20, Set(17, nv), 2},
        {25, Set(10, nv), 2},
    };
    for (const auto& c : cases) {
        // Cases name groups by number; the reader for that number supplies the log place, and the
        // group table supplies the display name of its block.
        const auto& reader = kal::dump::StdReaderOf(c.group);
        SCOPED_TRACE(reader.place);
        EXPECT_EQ(BlockValues(text, std::string(kal::basics::Group(c.group).displayName)),
                  c.values);
        const auto entries = LogOf(std::string(reader.place));
        // Readers that walk twice log two entries (groups 1, 4, 12, 20 and 25 here), the others
        // one; groups 5 and 12 still write their leading "1" before the failure values.
        EXPECT_EQ(entries.size(), c.entries);
        for (const auto& entry : entries)
            EXPECT_TRUE(entry.error.starts_with("-2147217405 ")) << entry.error;
    }
}

// Keys fetched 1 to the count: a key that is not found gives a row of NoValueText, never the
// instance before, and its failure is logged even when decoders run after it.
TEST_F(StandardSectionTest, AKeyThatIsNotFoundGivesNoValuesAndIsLogged) {
    // Two instances of each class, with keys 1 and 3: the count is 2, so keys 1 and 2 are fetched
    // and key 3 never is.
    AddMachine(R"(
instance of DMTF_SerialPorts { Index = "1"; SerialPortIndex = 1; LogicalName = "COM1"; };
instance of DMTF_SerialPorts { Index = "3"; SerialPortIndex = 3; LogicalName = "COM3"; };
instance of DMTF_MemoryDevice { Index = "1"; MemoryDeviceTableIndex = 1; FormFactor = 13;
    MemoryType = 15; TypeDetail = 8; };
instance of DMTF_MemoryDevice { Index = "3"; MemoryDeviceTableIndex = 3; FormFactor = 13;
    MemoryType = 15; TypeDetail = 8; };
)");
    const std::string text = Export();
    const std::string nv = kNoValue;
    // Key 1 fills the first set of ten (five read values, then five NoValueText); key 2 gives ten
    // NoValueText rather than repeating key 1's values.
    EXPECT_EQ(BlockValues(text, "DMTF|Serial Ports|003"),
              Join({{"1", nv, nv, nv, "COM1"}, Set(5, nv), Set(10, nv)}));
    // Memory Device works the same way with 23 lines: key 1's codes are decoded, and key 2's set
    // is all NoValueText.
    EXPECT_EQ(
        BlockValues(text, "DMTF|Memory Device|001"),
        Join({{"1", nv, nv, nv, nv, "SODIMM", nv, nv, "SDRAM", "CMOS"}, Set(13, nv), Set(23, nv)}));
    for (const char* group : {"DMTF|Serial Ports|003", "DMTF|Memory Device|001"}) {
        const auto entries = LogOf(Place(group));
        // Only the missing key logs, once per group, even though decoders run after it.
        ASSERT_EQ(entries.size(), 1u) << group;
        EXPECT_TRUE(entries[0].error.starts_with(kNotFound)) << entries[0].error;
    }
}

// Values as the exporter shows them: its text and version rules, codes the view names, the
// capacity as read, Null properties, and a value without a text form.
TEST_F(StandardSectionTest, ValuesFollowTheExportersRules) {
    std::string classes = kal::dump::testing::SampleClasses();
    const std::string assetTag = "    string AssetTag;";
    // Declaring AssetTag as a byte array makes its value an array, which has no text form and is
    // logged as a type mismatch.
    classes.replace(classes.find(assetTag), assetTag.size(), "    uint8 AssetTag[];");
    // SystemLocation holds a CRLF, the primary user's name and phone are Null, the second
    // operating system has no service pack, and MemoryErrorCorrection is past 32767.
    AddMachine(R"(
instance of DMTF_GeneralInformation { Index = "1"; SystemName = ""; SystemLocation = "Sales\r\nDesk 14";
    SystemPrimaryUserName = NULL; SystemPrimaryUserPhone = NULL; SystemBootupTime = "B";
    SystemDateTime = "D"; };
instance of Win32_OperatingSystem { Name = "A"; Caption = "XP"; Version = "5.1"; CSDVersion = "SP1";
    Primary = TRUE; BootDevice = "\\Device\\HarddiskVolume1"; };
instance of Win32_OperatingSystem { Name = "B"; Caption = "2000"; Version = "5.0"; CSDVersion = NULL;
    Primary = FALSE; BootDevice = "\\Device\\harddiskVolume2"; };
instance of DMTF_PhysicalContainerGlobalTable { Index = "1"; ContainerorChassisType = 10;
    AssetTag = {1, 2}; };
instance of DMTF_Processor { Index = "1"; ProcessorFamily = 131; Status = NULL; };
instance of DMTF_PhysicalMemoryArray { Index = "1"; MemoryArrayLocation = 10;
    MaximumMemoryCapacity = -2147483648; MemoryArrayUse = NULL; MemoryErrorCorrection = 40000; };
instance of Win32_VideoController { DeviceID = "V1"; CurrentScanMode = 3; };
instance of Win32_VideoController { DeviceID = "V2"; CurrentScanMode = 5; };
)",
               "", kal::dump::testing::SampleTexts("KALBasics"), classes);
    const std::string text = Export();
    const std::string nv = kNoValue;
    // Slots count every entry of the block, separators too: Video has 17 lines, so slots 0 to 16
    // belong to the first controller, slot 17 is "|", and slot 18 opens the second controller's
    // set.
    const struct {
        const char* group;
        std::size_t slot;
        std::string value;
    } cases[] = {
        {"DMTF|General Information|001", 0, nv},
        {"DMTF|General Information|001", 1, "Sales Desk 14"},
        {"DMTF|General Information|001", 2, ""},
        {"DMTF|General Information|001", 3, ""},
        {"DMTF|Operating System|001", 0, "2"},
        {"DMTF|Operating System|001", 1, "2000"},
        {"DMTF|Operating System|001", 2, "5.0"},  // no service pack: the version alone
        {"DMTF|Operating System|001", 4, "\\Device\\harddiskVolume2"},
        {"DMTF|Operating System|001", 7, "2000"},
        {"DMTF|Physical Container Global Table|001", 0, "Notebook"},
        {"DMTF|Physical Container Global Table|001", 1, nv},
        {"DMTF|Processor|003", 2, "AMD Athlon(TM) 64 Processor Family"},
        {"DMTF|Processor|003", 12, nv},
        {"DMTF|Physical Memory Array|001", 1, "NuBus"},
        {"DMTF|Physical Memory Array|001", 2, nv},
        {"DMTF|Physical Memory Array|001", 3, "-2147483648"},
        {"DMTF|Physical Memory Array|001", 6, ""},
        {"DMTF|Video|002", 0, "1"},
        {"DMTF|Video|002", 7, "Interlaced"},
        {"DMTF|Video|002", 18, "2"},
        {"DMTF|Video|002", 25, ""},
    };
    for (const auto& c : cases) {
        const Values values = BlockValues(text, c.group);
        // Fails the case before indexing past the end of the block.
        ASSERT_LT(c.slot, values.size()) << c.group;
        EXPECT_EQ(values[c.slot], c.value) << c.group << " slot " << c.slot;
    }
    // The Null phone that cannot be joined, the array, the code past 32767.
    EXPECT_EQ(
        LogOf(Place("DMTF|General Information|001")),
        (std::vector<LogEntry>{{Place("DMTF|General Information|001"), "94 Invalid use of Null"}}));
    EXPECT_EQ(LogOf(Place("DMTF|Physical Container Global Table|001")),
              (std::vector<LogEntry>{
                  {Place("DMTF|Physical Container Global Table|001"), "13 Type mismatch"}}));
    EXPECT_EQ(LogOf(Place("DMTF|Physical Memory Array|001")),
              (std::vector<LogEntry>{{Place("DMTF|Physical Memory Array|001"), "6 Overflow"}}));
}

// An export file that cannot be appended to: every failed call is logged under its group.
TEST_F(StandardSectionTest, EveryFailedAppendIsLoggedUnderItsGroup) {
    // Writes to C:\out.txt are denied, so nothing reaches the file and Export reads back empty.
    AddMachine("", "[files.deny]\nC:\\out.txt = write\n");
    EXPECT_EQ(Export(), "");
    for (const auto& reader : kStdGroupReaders) {
        const auto entries = LogOf(std::string(reader.place));
        // The title and group 1's lines share a call; every other group has its own.
        EXPECT_EQ(entries.size(), reader.group == 1 ? 2u : 3u) << reader.place;
        for (const auto& entry : entries) EXPECT_EQ(entry.error, "70 Permission denied");
    }
    // Group 1 logs two entries and the 24 other readers three each: 2 + 72 = 74, so no other place
    // logs.
    EXPECT_EQ(Log().size(), 2u + 24u * 3u);
}

}  // namespace
