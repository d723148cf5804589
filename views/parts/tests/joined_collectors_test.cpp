/*
 * Tests the kinds that join two sources. Display combines the first LCD panel with the first video
 * configuration. HDD pairs disk drives with the option disk class by position. Network Adapter
 * filters the adapters and fetches each one's first IP address from the configuration class by its
 * Index. Each test writes instances and faults into the fixture's repository, then checks the
 * shown rows and the boxes, including which source's failure is reported and which stays quiet.
 */
#include <gtest/gtest.h>

#include <string>

#include "views/parts/tests/parts_fixture.h"

namespace kal::parts::testing {
namespace {

using win::Variant;

std::string Disks(int count) {
    std::string mof;
    for (int i = 1; i <= count; ++i)
        mof += "instance of Win32_DiskDrive { DeviceID = \"\\\\\\\\.\\\\PHYSICALDRIVE" +
               std::to_string(i) + "\"; Model = \"Disk " + std::to_string(i) +
               "\"; Size = 40007761920; };\n";
    return mof;
}

// Option-class disk entries with Index "i" and SerialNO "SNi", matched to the disks only by their
// order.
std::string Serials(int count) {
    std::string mof;
    for (int i = 1; i <= count; ++i)
        mof += "instance of Kalvorn_DiskDrive { Index = \"" + std::to_string(i) +
               "\"; SerialNO = \"SN" + std::to_string(i) + "\"; };\n";
    return mof;
}

// One 1024 × 768 panel, the panel source of the Display cases.
const char* const kPanel =
    R"mof(instance of Kalvorn_LCDPanel { Index = "1"; HorizontalResolution = 1024; VerticalResolution = 768; };)mof";

// `ram` goes into the MOF untouched, so "NULL" gives a Null AdapterRAM; the chip type is "Chip "
// followed by `name`.
std::string VideoConfiguration(std::string_view ram, std::string_view name = "Video") {
    return "instance of Win32_VideoConfiguration { Name = \"" + std::string(name) +
           "\"; AdapterChipType = \"Chip " + std::string(name) +
           "\"; AdapterRAM = " + std::string(ram) + "; };\n";
}

using JoinedCollectors = PartsMachine;

// AdapterRAM in bytes becomes megabytes rounded to the nearest whole number, halves to even:
// 2621440 bytes is 2.5 MB and shows 2, and 1572864 is 1.5 MB and shows 2. The value is stored as a
// 16-bit integer, and a Null RAM shows the no-value text.
TEST_F(JoinedCollectors, DisplayJoinsThePanelAndTheFirstAdapterInMegabytes) {
    struct Case {
        const char* ram;
        const char* shown;
    } cases[] = {
        {"8388608", "8"},   {"3670016", "4"},  // 3.5 MB
        {"2621440", "2"},   {"1572864", "2"},  // halves go to the even neighbour
        {"NULL", kNoValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ram);
        Instances(std::string(kPanel) + VideoConfiguration(c.ram));
        EXPECT_EQ(CollectShown(PartKindId::kDisplay),
                  (Rows{{"1", "1024", "768", "Chip Video", c.shown}}));
    }
    Instances(std::string(kPanel) + VideoConfiguration("8388608"));
    EXPECT_EQ(Collect(PartKindId::kDisplay).At(0, 4), Variant(win::SHORT{8}));
    EXPECT_TRUE(Boxes().empty());
}

// Display always delivers one item. Of several panels or adapters only the first is shown, and a
// missing source leaves its columns at the no-value text. With neither source, the item is a row
// of empty texts.
TEST_F(JoinedCollectors, DisplayShowsOneItemWhateverItFinds) {
    struct Case {
        const char* name;
        std::string instances;
        Rows expected;
    } cases[] = {
        {"two of each: the first ones",
         std::string(kPanel) +
             R"mof(instance of Kalvorn_LCDPanel { Index = "2"; HorizontalResolution = 1400; VerticalResolution = 1050; };)mof" +
             VideoConfiguration("16777216", "A") + VideoConfiguration("33554432", "B"),
         {{"1", "1024", "768", "Chip A", "16"}}},
        {"no panel",
         VideoConfiguration("16777216"),
         {{"1", kNoValue, kNoValue, "Chip Video", "16"}}},
        {"no adapter", kPanel, {{"1", "1024", "768", kNoValue, kNoValue}}},
        {"neither", "", {{"", "", "", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instances(c.instances);
        EXPECT_EQ(CollectShown(PartKindId::kDisplay), c.expected);
        EXPECT_EQ(collection_.shownItemCount, 1);
    }
    EXPECT_TRUE(Boxes().empty());
}

// A missing panel class raises one box and leaves the adapter columns filled. Denying all WMI
// access fails both sources, which adds two more boxes.
TEST_F(JoinedCollectors, DisplayReportsEachFailingSource) {
    Instances(VideoConfiguration("16777216"));
    Faults("[wmi.missing]\nKalvorn_LCDPanel = yes\n");
    EXPECT_EQ(CollectShown(PartKindId::kDisplay),
              (Rows{{"1", kNoValue, kNoValue, "Chip Video", "16"}}));
    EXPECT_EQ(Boxes().size(), 1u);

    Faults("[wmi]\naccess = deny\n");
    EXPECT_EQ(CollectShown(PartKindId::kDisplay),
              (Rows{{"1", kNoValue, kNoValue, kNoValue, kNoValue}}));
    EXPECT_EQ(Boxes().size(), 3u);
}

// Rows run to the longer of the two lists. A position the shorter list lacks leaves that side's
// cells Empty, the item number included when the disk is the one missing. The fifth column has no
// value in these instances. Twelve pairs check that every position is kept.
TEST_F(JoinedCollectors, DisksArePairedByPosition) {
    struct Case {
        int disks, serials;
        Rows expected;
    } cases[] = {
        {3,
         2,
         {{"1", "Disk 1", "40007761920", "SN1", kNoValue},
          {"2", "Disk 2", "40007761920", "SN2", kNoValue},
          {"3", "Disk 3", "40007761920", kNoCell, kNoCell}}},
        {1,
         2,
         {{"1", "Disk 1", "40007761920", "SN1", kNoValue},
          {kNoCell, kNoCell, kNoCell, "SN2", kNoValue}}},
        {0, 0, {{"", "", "", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.disks << " disks, " << c.serials << " serials");
        Instances(Disks(c.disks) + Serials(c.serials));
        EXPECT_EQ(CollectShown(PartKindId::kHdd), c.expected);
        EXPECT_EQ(collection_.shownItemCount, static_cast<int>(c.expected.size()));
    }

    Instances(Disks(12) + Serials(12));
    Rows twelve = CollectShown(PartKindId::kHdd);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve[11],
              (std::vector<std::string>{"12", "Disk 12", "40007761920", "SN12", kNoValue}));
    EXPECT_TRUE(Boxes().empty());
}

// A missing disk class still fills the first row's disk side with the no-value text and raises a
// box. The option class failing with WMI's generic failure raises no box, but a denied read on it
// does. A disk query breaking after one instance keeps that disk and raises a box.
TEST_F(JoinedCollectors, DiskFailuresAndTheQuietGenericFailureOfTheOptionClass) {
    Instances(Disks(2) + Serials(2));
    Faults("[wmi.missing]\nWin32_DiskDrive = yes\n");
    EXPECT_EQ(CollectShown(PartKindId::kHdd), (Rows{{"1", kNoValue, kNoValue, "SN1", kNoValue},
                                                    {kNoCell, kNoCell, kNoCell, "SN2", kNoValue}}));
    EXPECT_EQ(Boxes().size(), 1u);

    Faults("[wmi.fail]\nKalvorn_DiskDrive = after 0\n");  // WMI's generic failure
    EXPECT_EQ(CollectShown(PartKindId::kHdd),
              (Rows{{"1", "Disk 1", "40007761920", kNoValue, kNoValue},
                    {"2", "Disk 2", "40007761920", kNoCell, kNoCell}}));
    EXPECT_EQ(Boxes().size(), 1u);

    Faults("[wmi.deny]\nKalvorn_DiskDrive = read\n");
    CollectShown(PartKindId::kHdd);
    EXPECT_EQ(Boxes().size(), 2u);

    Faults("[wmi.fail]\nWin32_DiskDrive = after 1\n");
    EXPECT_EQ(CollectShown(PartKindId::kHdd), (Rows{{"1", "Disk 1", "40007761920", "SN1", kNoValue},
                                                    {kNoCell, kNoCell, kNoCell, "SN2", kNoValue}}));
    EXPECT_EQ(Boxes().size(), 3u);
}

// Eight adapters cover each filter case: a Null MAC, the makers "MICROSOFT" and "the microsoft
// corporation", a Null maker, an Index with no configuration, and an Index beyond 16 bits.
const char* const kAdapters = R"mof(
instance of Win32_NetworkAdapter { DeviceID = "1"; Index = 1; AdapterType = "Ethernet 802.3";
    Description = "PRO/100"; MACAddress = "00:0A:E4:3C:51:7B"; Manufacturer = "Intel"; Name = "PRO/100 VE"; };
instance of Win32_NetworkAdapter { DeviceID = "2"; Index = 2; Description = "RAS Async Adapter";
    MACAddress = NULL; Manufacturer = NULL; Name = "RAS Async Adapter"; };
instance of Win32_NetworkAdapter { DeviceID = "3"; Index = 3; MACAddress = "92:AB:20:52:41:53";
    Manufacturer = "MICROSOFT"; Name = "WAN Miniport (IP)"; };
instance of Win32_NetworkAdapter { DeviceID = "4"; Index = 4; MACAddress = "92:AB:20:52:41:54";
    Manufacturer = "the microsoft corporation"; Name = "WAN Miniport (PPTP)"; };
instance of Win32_NetworkAdapter { DeviceID = "7"; Index = 7; AdapterType = NULL; Description = "Wireless";
    MACAddress = "00:0E:35:A1:22:9F"; Manufacturer = NULL; Name = "PRO/Wireless"; };
instance of Win32_NetworkAdapter { DeviceID = "8"; Index = 8; AdapterType = "Ethernet 802.3"; Description = "Dock NIC";
    MACAddress = "00:0E:35:A1:22:A0"; Manufacturer = "Realtek"; Name = "RTL8139"; };
instance of Win32_NetworkAdapter { DeviceID = "9"; Index = 9; AdapterType = "Ethernet 802.3"; Description = "USB NIC";
    MACAddress = "00:0E:35:A1:22:A1"; Manufacturer = "ASIX"; Name = "AX88772"; };
instance of Win32_NetworkAdapter { DeviceID = "70000"; Index = 70000; AdapterType = "Ethernet 802.3";
    Description = "Virtual"; MACAddress = "00:0E:35:A1:22:A2"; Manufacturer = "Kalvorn"; Name = "VNIC"; };
instance of Win32_NetworkAdapterConfiguration { Index = 1; IPAddress = {"192.168.10.21", "10.0.0.21"}; };
instance of Win32_NetworkAdapterConfiguration { Index = 7; IPAddress = {"192.168.10.77"}; };
instance of Win32_NetworkAdapterConfiguration { Index = 8; IPAddress = NULL; };
// 70000 as a wrapped 16-bit number: an Index out of range must not reach it.
instance of Win32_NetworkAdapterConfiguration { Index = 4464; IPAddress = {"never read"}; };
)mof";

// Adapters 2, 3 and 4 are left out, and the rest are numbered 1 to 5 in order. The address column
// shows the first address, or the no-value text for a Null address or a missing configuration. For
// Index 70000 it stays Empty and raises no box.
TEST_F(JoinedCollectors, AdaptersAreFilteredNumberedAndGivenTheirFirstAddress) {
    Instances(kAdapters);
    EXPECT_EQ(
        CollectShown(PartKindId::kNetworkAdapter),
        (Rows{
            {"1", "Ethernet 802.3", "PRO/100", "192.168.10.21", "00:0A:E4:3C:51:7B", "Intel",
             "PRO/100 VE"},
            {"2", kNoValue, "Wireless", "192.168.10.77", "00:0E:35:A1:22:9F", kNoValue,
             "PRO/Wireless"},
            {"3", "Ethernet 802.3", "Dock NIC", kNoValue, "00:0E:35:A1:22:A0", "Realtek",
             "RTL8139"},
            {"4", "Ethernet 802.3", "USB NIC", kNoValue, "00:0E:35:A1:22:A1", "ASIX", "AX88772"},
            {"5", "Ethernet 802.3", "Virtual", kNoCell, "00:0E:35:A1:22:A2", "Kalvorn", "VNIC"}}));
    // Index 9 has no configuration: the one box of the run.
    EXPECT_EQ(Boxes(), std::vector<std::string>{kFailureBox});
    EXPECT_EQ(collection_.shownItemCount, 5);
}

// A class without a Manufacturer property leaves every adapter out and raises no box; a missing
// adapter class gives the same empty list with one box. Either way the list is one row of seven
// empty texts, which an All run counts as 7 rows.
TEST_F(JoinedCollectors, AdapterCollectionsThatListNothing) {
    const Rows nothing{{"", "", "", "", "", "", ""}};
    // A maker that cannot be tested keeps the adapter out.
    Repository(R"mof(
class Win32_NetworkAdapter { [key] string DeviceID; uint32 Index; string MACAddress; string Name; };
instance of Win32_NetworkAdapter { DeviceID = "1"; Index = 1; MACAddress = "00:0A:E4:3C:51:7B"; Name = "NIC"; };
)mof");
    EXPECT_EQ(CollectShown(PartKindId::kNetworkAdapter), nothing);
    EXPECT_TRUE(Boxes().empty());

    Instances(kAdapters);
    Faults("[wmi.missing]\nWin32_NetworkAdapter = yes\n");
    EXPECT_EQ(CollectShown(PartKindId::kNetworkAdapter), nothing);
    EXPECT_EQ(Boxes().size(), 1u);

    collection_.allRowTotal = 0;
    Collect(PartKindId::kNetworkAdapter, kAllRun);
    EXPECT_EQ(collection_.allRowTotal, 7);
}

// CollectAdapterIpAddress returns the first element of the configuration's IPAddress. An empty
// array gives "" without a box, and an Index that no configuration has gives the no-value text
// with a box.
TEST_F(JoinedCollectors, AnAddressIsFetchedByTheAdaptersIndex) {
    Instances(R"mof(
instance of Win32_NetworkAdapterConfiguration { Index = 7; IPAddress = {"192.168.10.77", "10.1.1.1"}; };
instance of Win32_NetworkAdapterConfiguration { Index = 8; IPAddress = {}; };
)mof");
    PartCollectors collectors = Collectors();
    EXPECT_EQ(collectors.CollectAdapterIpAddress(7), "192.168.10.77");
    EXPECT_EQ(collectors.CollectAdapterIpAddress(8), "") << "an address that cannot be read";
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(collectors.CollectAdapterIpAddress(-1), kNoValue);
    EXPECT_EQ(Boxes().size(), 1u);
}

}  // namespace
}  // namespace kal::parts::testing
