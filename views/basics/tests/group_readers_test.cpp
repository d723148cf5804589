/*
 * Checks ReadGroup and CountGroup against a scratch network, where each machine carries a MOF file
 * of WMI classes and instances and a machine.ini that injects faults. A scripted desktop records
 * every message box the readers show. The Readers fixture selects machine "PC" and loads the view
 * state. It writes MOF and faults per case, then calls Read, which turns each returned Variant
 * into text through Show so whole slot lists compare as strings. Cases that count boxes install a
 * fresh desktop before the read so the count covers that read alone. SampleReaders instead copies
 * the sample machines and checks every group against their data.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/automation/vb.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/desktop.h"
#include "views/basics/group_readers.h"
#include "views/basics/reader_rows.h"

namespace {

using namespace win;
using kal::basics::CountGroup;
using kal::basics::ReadGroup;
using kal::basics::StdViewState;
using kal::views::ViewControlTemplate;
using Values = std::vector<std::string>;

// The text the readers write into a slot whose value could not be had while no resource component
// is installed; WithTheResourceComponent shows the same slot taking the component's text instead.
constexpr const char* kNoValue = "<Empty>";
// Kept distinct from kNoValue so a test can tell a slot the reader skipped from one it wrote with
// the no-value text.
constexpr const char* kEmpty = "(empty)";  // a slot never written
// The one error box seen without the resource component, as the scripted desktop records it with
// its fields joined by " | "; group 3 shows the same box with an extra full stop in its text.
const std::string kCommonBox = "Standard Information - Error | Failed to create object. | 0 | OK";

// Empty is tested before Null so an unwritten slot, a Null and a value stay three different
// strings; everything else goes through vb::CStr, so Integers show as digits and Booleans as
// "True" or "False".
std::string Show(const Variant& v) {
    if (v.IsEmpty()) return kEmpty;
    if (v.IsNull()) return "(null)";
    return vb::CStr(v);
}

// The group 1 class as the provider declares it; `extra` goes into the class body.
std::string ComponentIdClass(std::string_view extra = "    string UUID;\n") {
    // Passing an empty `extra` drops UUID from the class, which the "a property the class lacks"
    // case uses to make one read fail.
    return "class DMTF_ComponentID\n{\n    [key] string Index;\n    string Manufacture;\n"
           "    string Product;\n    string Version;\n    string SerialNumber;\n"
           "    string Installation;\n    sint32 Verify;\n" +
           std::string(extra) + "};\n";
}

// Ordinals count these instances in order, so ordinal 2 is the OTHER one; its Null Version is what
// puts kNoValue into the third slot of `second`.
const char* const kTwoComponents = R"(
instance of DMTF_ComponentID { Index = "1"; Manufacture = "KALVORN"; Product = "N410";
    Version = "PV3"; SerialNumber = "S1"; Installation = "2003/04/02"; Verify = 3; UUID = "U1"; };
instance of DMTF_ComponentID { Index = "2"; Manufacture = "OTHER"; Product = "D200";
    Version = NULL; SerialNumber = "S2"; Installation = "2004/01/05"; Verify = 4; UUID = "U2"; };
)";

// The row tables against the catalogue: one row per label in label order, a value slot for each,
// and decoded rows only where the group's decoder knows the attribute.
TEST(ReaderRows, MatchTheCatalogue) {
    // For each reader: one row per attribute, numbered 1, 2, 3… in order; at least as many slots
    // as attributes; a query exactly when the group names a class to read; and a decoded row only
    // where the group's decoder covers it.
    for (const auto& reader : kal::basics::kGroupReaders) {
        const auto& group = kal::basics::Group(reader.group);
        SCOPED_TRACE(group.displayName);
        ASSERT_EQ(reader.rows.size(), group.AttributeCount());
        // Slots may outnumber attributes; group 1, for one, returns eight values for seven
        // attributes, the last never written.
        EXPECT_GE(reader.slots, group.AttributeCount());
        EXPECT_EQ(reader.runsQuery, !group.readClass.empty());
        for (std::size_t k = 0; k < reader.rows.size(); ++k) {
            const auto& row = reader.rows[k];
            // Row k carries attribute k + 1, so a row's value sits at index attribute - 1, as
            // NoGroupOfTheSamplesFailsWhereItHasData relies on.
            EXPECT_EQ(row.attribute, static_cast<std::int16_t>(k + 1));
            if (row.shownAs != kal::basics::ShowAs::kDecoded) continue;
            const auto* decoder = kal::basics::DecoderOf(reader.group);
            ASSERT_NE(decoder, nullptr) << row.property;
            // A codeOnly decoder accepts every attribute; otherwise the row's attribute must be
            // listed among the decoder's attributes.
            bool known = decoder->codeOnly;
            for (const auto& coded : decoder->attributes) known |= coded.attribute == row.attribute;
            EXPECT_TRUE(known) << row.property;
        }
    }
}

class Readers : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scripted desktop goes in first so any box shown while loading is captured;
        // machineName "." then reads whichever machine UseMachine selected.
        desktop_ = plat::ui::UseScriptedDesktop();
        pc_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
        // The load's result is not checked here; without the resource component the tables hold
        // the built-in texts.
        state_.Load(view_);
        state_.templateState.machineName = ".";
    }
    // Clears the global desktop so the scripted one does not outlive the fixture.
    void TearDown() override { plat::ui::SetDesktop(nullptr); }

    // Replaces the whole provider file on PC, so each call discards the classes and instances of
    // the one before.
    void Mof(std::string_view text) { net_.WriteFile(pc_, "wmi/root_cimv2.mof", text); }
    void Faults(std::string_view ini) {
        // The identity section is always written first; the cases add "[wmi.fail]" lines such as
        // "DMTF_Processor = after 2" to fail an enumeration after that many instances, or "[wmi]
        // access = deny" to refuse WMI altogether.
        net_.WriteFile(pc_, "machine.ini", "[identity]\nos = XP\n" + std::string(ini));
    }
    Values Read(int group, std::int16_t ordinal = 1) {
        std::vector<Variant> values = ReadGroup(group, ordinal, state_, view_);
        Values shown;
        for (const Variant& v : values) shown.push_back(Show(v));
        return shown;
    }
    // Keeps the Variants themselves so their types can be checked, which Show would hide.
    std::vector<Variant> ReadRaw(int group, std::int16_t ordinal = 1) {
        return ReadGroup(group, ordinal, state_, view_);
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const auto& e : desktop_->Events("msgbox")) boxes.push_back(e.text);
        return boxes;
    }
    std::size_t BoxCount() const { return desktop_->Events("msgbox").size(); }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr pc_;
    // Held for the whole fixture; as it is declared before the members that follow, it is
    // constructed before them and destroyed after them.
    plat::com::Apartment apartment_;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
    StdViewState state_;
    // Built from state_.templateState, which works only because state_ is declared, and so
    // constructed, before view_.
    ViewControlTemplate view_{"KALBasics", state_.templateState};
};

// A count is the number of instances the enumeration meets before it stops, except that every way
// of meeting nothing but a present class with no instances yields 1: a missing class, a failure
// before the first instance, refused access and an unreachable machine. Groups 11, 17, 18 and 23
// always answer 1.
TEST_F(Readers, CountersCountWhatTheWalkMeets) {
    Mof(ComponentIdClass() + kTwoComponents + R"(
class DMTF_DISKS { [key] string Index; sint32 StorageType; };
class DMTF_Processor { [key] string Index; };
instance of DMTF_Processor { Index = "1"; };
instance of DMTF_Processor { Index = "2"; };
instance of DMTF_Processor { Index = "3"; };
class DMTF_SystemBIOS { [key] string Index; };
instance of DMTF_SystemBIOS { Index = "1"; };
class Win32_OperatingSystem { [key] string Name; };
instance of Win32_OperatingSystem { Name = "XP"; };
class DMTF_SystemCache { [key] string Index; };
instance of DMTF_SystemCache { Index = "1"; };
)");
    // DMTF_Processor has three instances but fails after two, so group 7 counts 2; DMTF_SystemBIOS
    // fails before its first, and group 8 still counts 1.
    Faults("[wmi.fail]\nDMTF_Processor = after 2\nDMTF_SystemBIOS = after 0\n");
    struct Case {
        int group;
        std::int16_t count;
        const char* why;
    } cases[] = {
        {1, 2, "two instances"},
        {2, 0, "a class without instances (DMTF_DISKS in capitals)"},
        {7, 2, "a failure after two instances"},
        {8, 1, "a failure before the first instance"},
        {9, 1, "one instance"},
        {10, 1, "a missing class"},
        {22, 1, "counted over Win32_OperatingSystem, not the class it reads"},
        {11, 1, "not counted"},
        {17, 1, "not counted"},
        {18, 1, "not counted"},
        {23, 1, "not counted"},
    };
    for (const auto& c : cases) EXPECT_EQ(CountGroup(c.group, "."), c.count) << c.why;

    // Rewrites machine.ini whole, so the [wmi.fail] section above is gone and only the denial
    // applies.
    Faults("[wmi]\naccess = deny\n");
    EXPECT_EQ(CountGroup(1, "."), 1) << "refused access";
    EXPECT_EQ(CountGroup(11, "."), 1) << "the fixed answer needs no WMI";
    // No machine by that name was added to the network.
    EXPECT_EQ(CountGroup(1, "NOWHERE"), 1) << "a machine that cannot be reached";
    // Every count above ran without a box, including those that met failures.
    EXPECT_EQ(BoxCount(), 0u) << "counters never show anything";
}

// Group 1 shows the readers' common pattern: values go into the first seven slots, and the eighth
// is never written. An ordinal past the last instance, or a class with no instances, writes
// nothing and shows nothing. A failed property or class writes kNoValue and shows one box. A
// missing class with ordinal 2 still shows the box but writes nothing.
TEST_F(Readers, ReaderPatternOnGroupOne) {
    const Values first = {"KALVORN", "N410", "PV3", "S1", "2003/04/02", "3", "U1", kEmpty};
    const Values second = {"OTHER", "D200", kNoValue, "S2", "2004/01/05", "4", "U2", kEmpty};
    const Values noValues(7, kNoValue);
    const Values nothing(8, kEmpty);
    // Failed keeps the layout of a read: seven kNoValue slots, then the spare slot left unwritten.
    Values failed = noValues;
    failed.push_back(kEmpty);
    Values noUuid = first;
    // Slot 7 is UUID, the one property withoutUuid's class lacks.
    noUuid[6] = kNoValue;
    const std::string withoutUuid = ComponentIdClass("") + R"(
instance of DMTF_ComponentID { Index = "1"; Manufacture = "KALVORN"; Product = "N410";
    Version = "PV3"; SerialNumber = "S1"; Installation = "2003/04/02"; Verify = 3; };
)";

    struct Case {
        const char* why;
        std::string mof;
        std::int16_t ordinal;
        Values expected;
        std::size_t boxes;
    } cases[] = {
        {"first of two", ComponentIdClass() + kTwoComponents, 1, first, 0},
        {"second of two, its Null Version", ComponentIdClass() + kTwoComponents, 2, second, 0},
        {"ordinal past the last instance", ComponentIdClass() + kTwoComponents, 3, nothing, 0},
        {"no instances", ComponentIdClass(), 1, nothing, 0},
        {"a property the class lacks", withoutUuid, 1, noUuid, 1},
        {"no such class", "class Other { [key] string Index; };", 1, failed, 1},
        {"no such class, ordinal 2", "class Other { [key] string Index; };", 2, nothing, 1},
    };
    for (const auto& c : cases) {
        Mof(c.mof);
        // A new desktop per case so BoxCount and Boxes cover only this case's read.
        desktop_ = plat::ui::UseScriptedDesktop();
        EXPECT_EQ(Read(1, c.ordinal), c.expected) << c.why;
        EXPECT_EQ(BoxCount(), c.boxes) << c.why;
        if (c.boxes) {
            EXPECT_EQ(Boxes().front(), kCommonBox) << c.why;
        }
    }
}

TEST_F(Readers, TheOrdinalIsLeftAsItCame) {
    Mof(ComponentIdClass() + kTwoComponents);
    std::int16_t ordinal = 2;
    // The ordinal is passed as a named variable so the check below shows ReadGroup leaves it at 2.
    ReadGroup(1, ordinal, state_, view_);
    EXPECT_EQ(ordinal, 2);
}

TEST_F(Readers, ReadsTheNamedMachine) {
    auto other = net_.AddMachine("NB2");
    net_.WriteFile(other, "wmi/root_cimv2.mof", ComponentIdClass() + kTwoComponents);
    // PC holds the class but no instances, so "OTHER" at ordinal 2 and a count of 2 can only come
    // from NB2.
    Mof(ComponentIdClass());
    state_.templateState.machineName = "NB2";
    EXPECT_EQ(Read(1, 2)[0], "OTHER");
    EXPECT_EQ(CountGroup(1, "NB2"), 2);
}

// The first disk decodes each kind of code and shows that rows the class lacks get kNoValue. The
// second disk shows that a code that cannot be decoded leaves its slot unwritten, not kNoValue,
// and that all failures of one read share a single box.
TEST_F(Readers, DecodedValuesAndTheirFailures) {
    Mof(R"(
class DMTF_DISKS { [key] string Index; sint32 StorageType; string StorageInterfaceType;
    sint32 MediaLoaded; sint32 RemovableDrive; sint32 RemovableMedia; };
instance of DMTF_DISKS { Index = "1"; StorageType = 3; StorageInterfaceType = "15";
    MediaLoaded = 1; RemovableDrive = 0; RemovableMedia = NULL; };
instance of DMTF_DISKS { Index = "2"; StorageType = 70000; StorageInterfaceType = "IDE";
    MediaLoaded = 2; RemovableDrive = 99; RemovableMedia = -32768; };
)");
    Values disk = Read(2, 1);
    // 22 attributes of group 2 plus one spare slot.
    ASSERT_EQ(disk.size(), 23u);
    EXPECT_EQ(disk[0], "Hard Disk");
    EXPECT_EQ(disk[2], "Enhanced ATA/IDE") << "a numeric text converts";
    EXPECT_EQ(disk[4], "True") << "False/True tables are indexed by the code";
    EXPECT_EQ(disk[5], "False");
    EXPECT_EQ(disk[6], kNoValue) << "a Null code is not decoded";
    EXPECT_EQ(disk[7], kNoValue) << "rows the class lacks fail";
    EXPECT_EQ(disk[22], kEmpty);
    EXPECT_EQ(BoxCount(), 1u);

    // Reset so the second read's boxes are counted apart from the first one's.
    desktop_ = plat::ui::UseScriptedDesktop();
    Values bad = Read(2, 2);
    // 70000 exceeds 32767, the largest 16-bit Integer.
    EXPECT_EQ(bad[0], kEmpty) << "70000 does not fit an Integer";
    EXPECT_EQ(bad[2], kEmpty) << "a text that is no number";
    EXPECT_EQ(bad[4], kEmpty) << "code 2 lies past the False/True table";
    EXPECT_EQ(bad[5], kEmpty);
    // -32768 is the smallest 16-bit Integer, so subtracting 1 from it leaves the range.
    EXPECT_EQ(bad[6], kEmpty) << "code - 1 overflows";
    EXPECT_EQ(Boxes(), std::vector<std::string>{kCommonBox}) << "one box for the whole read";
}

// The box takes its title from text 103 and its message from text 102 when the component provides
// them, and each part falls back to the built-in English on its own. No reload of state_ follows
// an install, yet the box changes.
TEST_F(Readers, MessageTextsComeFromTheComponentWhenItIsThere) {
    Mof("class Other { [key] string Index; };");
    struct Case {
        const char* why;
        std::map<int, std::string> texts;
        bool install;
        int group;
        std::string box;
    } cases[] = {
        {"absent", {}, false, 1, kCommonBox},
        {"absent, group 3's own English",
         {},
         false,
         3,
         "Standard Information - Error | Failed to create object.. | 0 | OK"},
        {"present",
         {{102, "Lecture impossible"}, {103, "Erreur"}},
         true,
         1,
         "Erreur | Lecture impossible | 0 | OK"},
        {"present, group 3 too",
         {{102, "Lecture impossible"}, {103, "Erreur"}},
         true,
         3,
         "Erreur | Lecture impossible | 0 | OK"},
        {"failing on the title",
         {{102, "Lecture impossible"}},
         true,
         1,
         "Standard Information - Error | Lecture impossible | 0 | OK"},
    };
    for (const auto& c : cases) {
        if (c.install) {
            // Installs accumulate on PC within this test; the last case installs a table without
            // 103, so its title falls back.
            ASSERT_EQ(plat::testing::InstallResources(pc_, "KALBasics", c.texts), S_OK);
        }
        desktop_ = plat::ui::UseScriptedDesktop();
        Read(c.group);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.why;
    }
}

// Shared class declarations; each case appends only the instances it needs.
const char* const kGeneralInformationClass = R"(
class DMTF_GeneralInformation { [key] string Index; string SystemName; string SystemLocation;
    string SystemPrimaryUserName; string SystemPrimaryUserPhone; datetime SystemBootupTime;
    datetime SystemDateTime; };
)";
const char* const kOperatingSystemClass = R"(
class Win32_OperatingSystem { [key] string Name; string Caption; string Version;
    string CSDVersion; boolean Primary; string BootDevice; };
)";
const char* const kVideoClass = R"(
class Win32_VideoController { [key] string DeviceID; uint32 AdapterRAM; uint16 VideoMemoryType;
    uint32 MinRefreshRate; uint32 MaxRefreshRate; uint16 CurrentScanMode;
    uint32 CurrentHorizontalResolution; uint32 CurrentVerticalResolution;
    uint32 CurrentBitsPerPixel; uint32 CurrentNumberOfRows; uint32 CurrentNumberOfColumns;
    uint32 CurrentRefreshRate; };
)";
const char* const kMemoryArrayClass = R"(
class DMTF_PhysicalMemoryArray { [key] string Index; sint32 MemoryArrayTableIndex;
    sint32 MemoryArrayLocation; sint32 MemoryArrayUse; sint32 MaximumMemoryCapacity; };
)";

// The departures of the readers from the pattern, each on the machine that shows it.
TEST_F(Readers, DeparturesFromThePattern) {
    // x is a slot written with the no-value text, e a slot never written, and "" a slot written
    // with an empty text.
    const std::string x = kNoValue, e = kEmpty;
    // Group 5 writes the ordinal as its first slot even when its query fails.
    const Values unreadOs = {"1", x, x, x, x, x, x, x, e};
    // Each row names the group behaviour it pins down, such as joined line breaks in group 3, a
    // service pack added to the version in group 5, "Unknown" for the lowest capacity in group 16,
    // empty texts for groups 17, 18 and 20, and a count of system slots in group 23.
    struct Case {
        const char* why;
        std::string mof;
        // An empty string leaves machine.ini with only its identity section, so faults from an
        // earlier case never carry over.
        std::string faults;
        int group;
        std::int16_t ordinal;
        // Groups 20 and 22 end without a spare slot, and group 22 reads only six values.
        Values expected;
        // Group 8 and the video BIOS group without WMI show no box even where reads fail, while an
        // unreadable class elsewhere shows exactly one.
        std::size_t boxes;
    } cases[] = {
        {"general information: line breaks joined or kept, empty texts and Nulls",
         std::string(kGeneralInformationClass) + R"(instance of DMTF_GeneralInformation {
            Index = "1"; SystemName = "A\r\nB\r\nC"; SystemLocation = "";
            SystemPrimaryUserName = "J.\r\nM."; SystemPrimaryUserPhone = "1\n2\r3";
            SystemBootupTime = NULL; SystemDateTime = "20040506080910.000000+060"; };)",
         "",
         3,
         1,
         {"A B C", x, "J.\r\nM.", "1\n2\r3", x, "20040506080910.000000+060", e},
         0},
        {"general information: a Null text is no failure; the user name stays Null",
         std::string(kGeneralInformationClass) + R"(instance of DMTF_GeneralInformation {
            Index = "1"; SystemName = NULL; SystemLocation = NULL; SystemPrimaryUserName = NULL;
            SystemPrimaryUserPhone = NULL; SystemBootupTime = NULL; SystemDateTime = NULL; };)",
         "",
         3,
         1,
         {x, x, "(null)", x, x, x, e},
         0},
        {"general information: an empty user name",
         std::string(kGeneralInformationClass) + R"(instance of DMTF_GeneralInformation {
            Index = "1"; SystemPrimaryUserName = ""; };)",
         "",
         3,
         1,
         {x, x, x, x, x, x, e},
         0},
        {"keyboard: four rows never read",
         R"(
class Win32_Keyboard { [key] string DeviceID; string Layout; string Description;
    string Name; };
instance of Win32_Keyboard { DeviceID = "K1"; Layout = "00000407"; Description = "PS/2";
    Name = "German"; };)",
         "",
         4,
         1,
         {"00000407", "PS/2", x, x, x, x, e},
         0},
        {"keyboard: none at all", "class Win32_Keyboard { [key] string DeviceID; };", "", 4, 1,
         Values(7, e), 0},
        {"operating system: no service pack, the version alone; a lower-case boot device",
         std::string(kOperatingSystemClass) + R"(instance of Win32_OperatingSystem {
            Name = "A"; Caption = "W2K"; Version = "5.0.2195"; CSDVersion = NULL; Primary = FALSE;
            BootDevice = "\\Device\\harddisk0\\Partition1"; };)",
         "",
         5,
         1,
         {"1", "W2K", "5.0.2195", "False", "\\Device\\harddisk0\\Partition1", x, x, "W2K", e},
         0},
        {"operating system: an empty pack; a Null version; a Null boot device",
         std::string(kOperatingSystemClass) + R"(
            instance of Win32_OperatingSystem { Name = "A"; Version = "5.1"; CSDVersion = ""; };
            instance of Win32_OperatingSystem { Name = "B"; Caption = "XP"; Version = NULL;
                CSDVersion = "Service Pack 2"; Primary = TRUE; BootDevice = NULL; };)",
         "",
         5,
         2,
         {"2", "XP", x, "True", x, x, x, "XP", e},
         0},
        {"operating system: an ordinal past the one instance",
         std::string(kOperatingSystemClass) + R"(
            instance of Win32_OperatingSystem { Name = "A"; Version = "5.1"; };)",
         "", 5, 2, Values(9, e), 0},
        {"operating system: the query fails, the index is still written", "", "", 5, 1, unreadOs,
         1},
        {"system BIOS: failures are not reported",
         "",
         "",
         8,
         1,
         {"1", x, x, x, x, x, x, x, x, x, x, e},
         0},
        {"system BIOS: the second instance's index",
         R"(
class DMTF_SystemBIOS { [key] string Index; string BIOSVersion; sint32 PrimaryBIOS; };
instance of DMTF_SystemBIOS { Index = "1"; BIOSVersion = "A"; PrimaryBIOS = 1; };
instance of DMTF_SystemBIOS { Index = "2"; BIOSVersion = "B"; PrimaryBIOS = 0; };)",
         "",
         8,
         2,
         {"2", x, "B", x, x, x, x, x, x, x, "False", e},
         0},
        {"video BIOS: no WMI at all", "", "[wmi]\naccess = deny\n", 11, 1, {"1", x, x, x, x, e}, 0},
        {"video: scan mode 3 and the second controller's index",
         std::string(kVideoClass) + R"(
            instance of Win32_VideoController { DeviceID = "V1"; CurrentScanMode = 1; };
            instance of Win32_VideoController { DeviceID = "V2"; AdapterRAM = 8388608;
                VideoMemoryType = 5; CurrentScanMode = 3; MinRefreshRate = NULL; };)",
         "",
         12,
         2,
         {"2", x, x, x, x, "5", "8388608", "Interlaced", x, x, x, x, x, x, x, x, x, e},
         0},
        {"video: scan modes outside 1 to 4 show nothing",
         std::string(kVideoClass) + R"(
            instance of Win32_VideoController { DeviceID = "V1"; CurrentScanMode = 5; };)",
         "",
         12,
         1,
         {"1", x, x, x, x, x, x, e, x, x, x, x, x, x, x, x, x, e},
         0},
        {"video: no controller, not even an index", std::string(kVideoClass), "", 12, 1,
         Values(18, e), 0},
        {"memory array: the unknown capacity",
         std::string(kMemoryArrayClass) + R"(
            instance of DMTF_PhysicalMemoryArray { Index = "1"; MemoryArrayTableIndex = 1;
                MemoryArrayLocation = 161; MemoryArrayUse = 9;
                MaximumMemoryCapacity = -2147483648; };)",
         "",
         16,
         1,
         {"1", "PC-98/C24 add-on card", e, "Unknown", x, x, x, x, x, x, x, x, x, x, x, x, x, x, e},
         1},
        {"memory array: capacities shown as read",
         std::string(kMemoryArrayClass) + R"(
            instance of DMTF_PhysicalMemoryArray { Index = "1"; MaximumMemoryCapacity = 2147483647; };
            instance of DMTF_PhysicalMemoryArray { Index = "2"; MaximumMemoryCapacity = 0; };)",
         "",
         16,
         2,
         {x, x, x, "0", x, x, x, x, x, x, x, x, x, x, x, x, x, x, e},
         1},
        {"network port: no adapter leaves the slots empty",
         "class Win32_NetworkAdapter { [key] string DeviceID; };", "", 17, 1, Values(14, e), 0},
        {"network port: a failing query still writes empty texts",
         "",
         "",
         17,
         1,
         {"", "", "", "", "", "", "", "", "", "", "", "", "", e},
         1},
        {"network driver: no WMI at all",
         "",
         "[wmi]\naccess = deny\n",
         18,
         1,
         {"", "", "", "", "", "", "", "", e, e},
         0},
        {"battery: none fills empty texts", "class DMTF_PortableBattery { [key] string Index; };",
         "", 20, 1, Values(17, ""), 0},
        {"battery: an unreadable class gets no fill", "", "", 20, 1, Values(17, x), 1},
        {"dynamic states: none fills NoValueText",
         "class DMTF_DynamicStates { [key] string Index; };",
         "",
         21,
         1,
         {x, x, e, e, e, e, e, e, e, e, e},
         0},
        {"dynamic states: an unreadable class",
         "",
         "",
         21,
         1,
         {x, x, e, e, e, e, e, e, e, e, e},
         1},
        {"memory settings: read from its own class, the first instance only",
         R"(
class Win32_OperatingSystem { [key] string Name; };
class DMTF_SystemMemorySettings { [key] string Index; sint32 TotalPhysicalMemory;
    sint32 FreePhysicalMemory; sint32 TotalSizeofPagingFiles;
    sint32 TotalFreespaceinPagingFiles; sint32 TotalVirtualMemory; sint32 FreeVirtualMemory; };
instance of DMTF_SystemMemorySettings { Index = "1"; TotalPhysicalMemory = 1;
    FreePhysicalMemory = 2; TotalSizeofPagingFiles = 3; TotalFreespaceinPagingFiles = 4;
    TotalVirtualMemory = 5; FreeVirtualMemory = 6; };
instance of DMTF_SystemMemorySettings { Index = "2"; TotalPhysicalMemory = 9; };)",
         "",
         22,
         1,
         {"1", "2", "3", "4", "5", "6"},
         0},
        {"motherboard: the slots counted",
         R"(
class DMTF_SystemSlot { [key] string Index; };
instance of DMTF_SystemSlot { Index = "1"; };
instance of DMTF_SystemSlot { Index = "2"; };
instance of DMTF_SystemSlot { Index = "3"; };)",
         "",
         23,
         1,
         {"3", x, x, e},
         0},
        {"motherboard: slots that cannot be read are reported, not shown as one",
         "",
         "",
         23,
         1,
         {x, x, x, e},
         1},
    };
    for (const auto& c : cases) {
        // An empty MOF stands for a machine whose only class is unrelated, so the group's own
        // class is missing.
        Mof(c.mof.empty() ? "class Other { [key] string Index; };" : c.mof);
        Faults(c.faults);
        // Reset per case so BoxCount reports only this read.
        desktop_ = plat::ui::UseScriptedDesktop();
        EXPECT_EQ(Read(c.group, c.ordinal), c.expected) << c.why;
        EXPECT_EQ(BoxCount(), c.boxes) << c.why;
    }
}

// The numbers readers make themselves, the ordinal index of groups 5 and 11 and the slot count of
// group 23, come back as VT_I2, the 16-bit Integer type.
TEST_F(Readers, NumbersTheReadersWriteAreIntegers) {
    Mof(std::string(kOperatingSystemClass) + R"(
        instance of Win32_OperatingSystem { Name = "A"; };
        class DMTF_SystemSlot { [key] string Index; };
        instance of DMTF_SystemSlot { Index = "1"; };)");
    EXPECT_EQ(ReadRaw(5)[0].Type(), VT_I2);
    // Group 11 needs no class on the machine, since its index is fixed.
    EXPECT_EQ(ReadRaw(11)[0].Type(), VT_I2);
    EXPECT_EQ(ReadRaw(23)[0].Type(), VT_I2);
}

// With the resource component every table comes from it: its NoValueText, its names, and the
// spare slots that keep a code past the built-in names from failing.
TEST_F(Readers, WithTheResourceComponent) {
    std::map<int, std::string> texts;
    // Each text is "#" plus its number, so every slot shows which resource number filled it.
    for (int n = 101; n <= 1700; ++n) texts[n] = "#" + std::to_string(n);
    ASSERT_EQ(plat::testing::InstallResources(pc_, "KALBasics", texts), S_OK);
    // The state is loaded again so the label and name tables come from the component; Complete()
    // means no lookup failed.
    ASSERT_TRUE(state_.Load(view_).Complete());
    Mof(std::string(kMemoryArrayClass) + R"(
        instance of DMTF_PhysicalMemoryArray { Index = "1"; MemoryArrayLocation = 3;
            MemoryArrayUse = 8; MaximumMemoryCapacity = -2147483648; };
        class DMTF_MemoryDevice { [key] string Index; sint32 MemoryType; };
        instance of DMTF_MemoryDevice { Index = "1"; MemoryType = 19; };)");
    // Location 3 and capacity -2147483648 are decoded through the component's tables, and Use 8
    // lands on a spare slot that no text fills.
    Values array = Read(16);
    EXPECT_EQ(array[0], "#211") << "NoValueText from the component";
    EXPECT_EQ(array[1], "#1603");
    EXPECT_EQ(array[2], kEmpty) << "the spare slot 7 of memory array use is unset";
    EXPECT_EQ(array[3], "#1102");
    Values device = Read(13);
    // Memory type 19 lies past the names, so its slot stays unwritten.
    EXPECT_EQ(device[8], kEmpty);
    EXPECT_EQ(BoxCount(), 2u) << "each read meets properties its class lacks";
}

// Every group read from a copy of the sample notebook: the row tables' property names meet the
// provider's, decoders name the codes, and the fixed rows hold what they always held.
class SampleReaders : public Readers {
  protected:
    void UseSample(const char* name) {
        // Copies the sample from the source tree under the name it has there, so the copy can be
        // selected by that name.
        net_.CopyMachine(plat::testing::SourcePath(std::string("samples/network/") + name), name);
        net_.UseMachine(name);
        // "." now reads the copied sample rather than PC.
        state_.templateState.machineName = ".";
    }
};

// Group 11 at ordinal 5 still shows index 1, and groups 17 and 18 write only empty texts even on
// real data. Groups 20 and 22 end without the unwritten spare slot that most groups have.
TEST_F(SampleReaders, EveryGroupOfTheNotebook) {
    UseSample("NB-SALES01");
    const std::string x = kNoValue, e = kEmpty;
    struct Case {
        int group;
        std::int16_t ordinal;
        Values expected;
        std::size_t boxes;
    } cases[] = {
        {1,
         1,
         {"KALVORN", "VENTRA N410", "PV3D0102", "K3N41A0217", "2003/04/02", "3",
          "4C4C4544-0048-3610-8054-B2C04F313432", e},
         0},
        {2,
         2,
         {"Optical ROM", "2",  "IDE",  "ATAPI", "False", "False", "True", "1", "0", "0", "0", "0",
          "-1",           "-1", "2048", "0",     "0",     "0",     "1",    "0", "0", "3", e},
         0},
        {3,
         1,
         {"NB-SALES01", "Sales, 2nd floor Desk 14", "J. Morgan", "+44 20 7946 0321",
          "20040506071502.000000+060", "20040506080910.000000+060", e},
         0},
        {4,
         1,
         {"00000409", "Standard 101/102-Key or Microsoft Natural PS/2 Keyboard", x, x, x, x, e},
         0},
        {5,
         1,
         {"1", "Microsoft Windows XP Professional", "5.1.2600 Service Pack 1", "True", "HDD", x, x,
          "Microsoft Windows XP Professional", e},
         0},
        {6,
         1,
         {"Notebook", x, "False", "OK", "OK", "OK", "0", "0", "1", "VENTRA N410", "Sales",
          "No Security Breach Detected", e},
         0},
        {7,
         1,
         {"1", "Central Processor", "Pentium(R) M Processor", "Intel(R) Pentium(R) M processor 1600MHz",
          "1600", "1600", "None", "0", "0", "1", "2", "0", "Unknown", e},
         0},
        {8,
         1,
         {"1", "KALVORN", "V1.20", "1024", "0", "917504", "0", "1048575", "1.20", "03/12/2003",
          "True", e},
         0},
        {9,
         2,
         {"2", "4", "0", "1024", "4", "5", "0", "0", "5", "64", "3", "5", "3", "0", "7", e},
         0},
        {10, 2, {"2", "7", "5", "4", "Mini PCI", "3", "0", "0", "4", "4", "0", e}, 0},
        {11, 5, {"1", x, x, x, x, e}, 0},
        {12,
         1,
         {"1", x, x, "60", "85", "2", "33554432", "Non Interlaced", x, "768", "1024", "32", "0",
          "0", "60", x, x, e},
         0},
        {13,
         2,
         {"2", "1", "DIMM 1", "BANK 1", "262144", "SODIMM", "64", "64", "DDR", "Synchronous", "0", "3",
          "2", "0", "2",      "0",      "0",      "0",      "0",  "0",  "0", "0",    "0", e},
         0},
        {14, 1, {"1", "1", "0", "524287", "0", "2", "0", e}, 0},
        {15, 2, {"2", "2", "0", "262144", "524287", "1", "2", "1", e}, 0},
        {16,
         1,
         {"1", "System board or motherboard", "System memory", "1048576", "2", "2", "None", "3",
          "0", "2", "0", "0", "0", "0", "0", "0", "0", "0", e},
         0},
        {17, 1, {"", "", "", "", "", "", "", "", "", "", "", "", "", e}, 0},
        {18, 7, {"", "", "", "", "", "", "", "", e, e}, 0},
        {19, 1, {"7", "4", "12", "2", "PS/2", "SynTP.sys", "7.5.4", "0", "0", "3", e}, 0},
        {20,
         1,
         {"1", "Primary bay", "KALVORN", "2003/02/11", "0412-3387", "KB-LI6C4400", "6", "47520",
          "10800", "1.1", "43200", "34560", "2", "2", "174", "-1", "1"},
         0},
        {21, 1, {"1", "0", e, e, e, e, e, e, e, e, e}, 0},
        {22, 1, {"523760", "201336", "786432", "702104", "1310192", "903440"}, 0},
        {23, 3, {"2", x, x, e}, 0},
        {24, 1, {"1", "888", "0", "7", "LPT1", "5", "3", "1", "4", "0", "3", e}, 0},
        {25, 1, {"1", "1016", "0", "4", "COM1", "8", "115200", "6", "0", "3", e}, 0},
    };
    for (const auto& c : cases) {
        desktop_ = plat::ui::UseScriptedDesktop();
        EXPECT_EQ(Read(c.group, c.ordinal), c.expected) << "group " << c.group;
        EXPECT_EQ(BoxCount(), c.boxes) << "group " << c.group;
    }
}

TEST_F(SampleReaders, NoGroupOfTheSamplesFailsWhereItHasData) {
    // For each sample machine and every group, reads each ordinal its count reports and expects
    // the full slot count, no box, and no kNoValue in any row read from a property.
    for (const char* sample : {"NB-SALES01", "DT-LAB02"}) {
        UseSample(sample);
        for (int group = 1; group <= 25; ++group) {
            desktop_ = plat::ui::UseScriptedDesktop();
            const auto& reader = kal::basics::ReaderOf(group);
            // A count of 0, such as the desktop's batteries, skips the reads and leaves only the
            // box check.
            const std::int16_t count = CountGroup(group, ".");
            for (std::int16_t ordinal = 1; ordinal <= count; ++ordinal) {
                Values values = Read(group, ordinal);
                ASSERT_EQ(values.size(), reader.slots) << sample << " group " << group;
                for (const auto& row : reader.rows) {
                    // Rows with no property are filled by the reader itself, so kNoValue is
                    // allowed there.
                    if (row.property.empty()) continue;
                    // Attributes start at 1 and slots at 0.
                    const std::string& v = values[static_cast<std::size_t>(row.attribute - 1)];
                    // The samples hold no Null but the notebook's asset tag.
                    if (group == 6 && row.attribute == 2) continue;
                    EXPECT_NE(v, kNoValue) << sample << " group " << group << " " << row.property;
                }
            }
            EXPECT_EQ(BoxCount(), 0u) << sample << " group " << group;
        }
    }
}

TEST_F(SampleReaders, TheDesktopHasNoBattery) {
    UseSample("DT-LAB02");
    // The desktop has no battery instances, so group 20 counts 0.
    EXPECT_EQ(CountGroup(20, "."), 0);
    // Even with nothing to read, group 20 writes all 17 slots with empty texts.
    EXPECT_EQ(Read(20), Values(17, "")) << "17 empty texts, no spare slot";
    // The sample's boot device path shows as "HDD", while the lower-case path in
    // DeparturesFromThePattern was shown as read.
    EXPECT_EQ(Read(5)[4], "HDD") << "\\Device\\Harddisk0\\Partition1";
    // Group 23's first slot is the number of system slots, which group 10 counts.
    EXPECT_EQ(Read(23)[0], std::to_string(CountGroup(10, ".")));
    EXPECT_EQ(BoxCount(), 0u);
}

}  // namespace
