// Invariants of the catalogue that catch slips in its transcription: order, names, classes,
// label counts and numbers, and which rows the decoders name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "views/basics/dmtf_groups.h"
#include "views/basics/reader_rows.h"
#include "views/basics/value_decoders.h"

namespace kal::basics {
namespace {

// One expected row per group, written out by hand. The test checks each field against
// Group(number). labels is the count of label texts, and lastLabel is the text of the final one.
struct GroupCase {
    int number;
    const char* displayName;
    const char* counted;  // "" when fixed at 1
    const char* read;     // "" when the reader runs no query
    std::int32_t firstLabel;
    std::size_t labels;
    const char* lastLabel;
};

// Written out again from the group list and the label table, not copied from the catalogue.
const GroupCase kGroupCases[] = {
    {1, "DMTF|ComponentID|001", "DMTF_ComponentID", "DMTF_ComponentID", 301, 7, "UUID"},
    {2, "DMTF|Disks|002", "DMTF_DISKS", "DMTF_DISKS", 321, 22, "Security Settings"},
    {3, "DMTF|General Information|001", "DMTF_GeneralInformation", "DMTF_GeneralInformation", 361,
     6, "System Date Time"},
    {4, "DMTF|Keyboard|003", "Win32_Keyboard", "Win32_Keyboard", 381, 6, "Security Settings"},
    {5, "DMTF|Operating System|001", "Win32_OperatingSystem", "Win32_OperatingSystem", 401, 8,
     "Operating System Description"},
    {6, "DMTF|Physical Container Global Table|001", "DMTF_PhysicalContainerGlobalTable",
     "DMTF_PhysicalContainerGlobalTable", 421, 12, "Container Security Status"},
    {7, "DMTF|Processor|003", "DMTF_Processor", "DMTF_Processor", 451, 13, "Status"},
    {8, "DMTF|System BIOS|001", "DMTF_SystemBIOS", "DMTF_SystemBIOS", 481, 11, "Primary BIOS"},
    {9, "DMTF|System Cache|002", "DMTF_SystemCache", "DMTF_SystemCache", 511, 15, "Associativity"},
    {10, "DMTF|System Slots|003", "DMTF_SystemSlot", "DMTF_SystemSlot", 541, 11,
     "Slot Thermal Rating"},
    {11, "DMTF|Video BIOS|001", "", "", 671, 5, "Video BIOS Shadowing State"},
    {12, "DMTF|Video|002", "Win32_VideoController", "Win32_VideoController", 691, 17,
     "Operational Group Index"},
    {13, "DMTF|Memory Device|001", "DMTF_MemoryDevice", "DMTF_MemoryDevice", 721, 23,
     "Operaional Group Index"},
    {14, "DMTF|Memory Array Mapped Address|001", "DMTF_MemoryArrayMappedAddress",
     "DMTF_MemoryArrayMappedAddress", 761, 7, "Operational Group Index"},
    {15, "DMTF|Memory Device Mapped Address|001", "DMTF_MemoryDeviceMappedAddress",
     "DMTF_MemoryDeviceMappedAddress", 781, 8, "Data Depth"},
    {16, "DMTF|Physical Memory Array|001", "DMTF_PhysicalMemoryArray", "DMTF_PhysicalMemoryArray",
     801, 18, "Operational Group Index"},
    {17, "DMTF|Network Adapter 802 Port|001", "", "Win32_NetworkAdapter", 831, 13,
     "Total Wire Errors"},
    {18, "DMTF|Network Adapter Driver|001", "", "", 861, 8, "Driver Interface Description"},
    {19, "DMTF|Pointing Device|001", "DMTF_PointingDevice", "DMTF_PointingDevice", 881, 10,
     "Security Settings"},
    {20, "DMTF|Portable Battery|001", "DMTF_PortableBattery", "DMTF_PortableBattery", 911, 17,
     "Power Unit Index"},
    {21, "DMTF|Dynamic States|001", "DMTF_DynamicStates", "DMTF_DynamicStates", 941, 2,
     "Docking Status"},
    {22, "DMTF|System Memory Settings|001", "Win32_OperatingSystem", "DMTF_SystemMemorySettings",
     961, 6, "Free Virtual Memory"},
    {23, "DMTF|Motherboard|001", "", "", 981, 3, "Operational Group Index"},
    {24, "DMTF|Parallel Ports|003", "DMTF_ParallelPorts", "DMTF_ParallelPorts", 1001, 11,
     "Parallel Port Security Settings"},
    {25, "DMTF|Serial Ports|003", "DMTF_SerialPorts", "DMTF_SerialPorts", 1031, 10,
     "Serial Port Security Settings"},
};

// For every case, the group found by number must carry the same display name, classes, first label
// number, label count and last label text. Its display name must also be rebuilt exactly from the
// group's name and version.
TEST(DmtfGroups, EveryGroupInPlaceWithItsClassesAndLabels) {
    // The count must match before the loop, so that no catalogue group goes unchecked.
    ASSERT_EQ(kDmtfGroups.size(), std::size(kGroupCases));
    for (const auto& c : kGroupCases) {
        SCOPED_TRACE(c.displayName);
        const DmtfGroup& group = Group(c.number);
        EXPECT_EQ(group.number, c.number);
        EXPECT_EQ(group.displayName, c.displayName);
        // For example, name "Disks" and version "002" give "DMTF|Disks|002".
        EXPECT_EQ("DMTF|" + std::string(group.name) + "|" + std::string(group.version),
                  c.displayName);
        EXPECT_EQ(group.countedClass, c.counted);
        // Counted() is true exactly when a counted class is given. Groups 11, 17, 18 and 23 have
        // none.
        EXPECT_EQ(group.Counted(), std::string_view(c.counted) != "");
        EXPECT_EQ(group.readClass, c.read);
        EXPECT_EQ(group.firstLabelNumber, c.firstLabel);
        // ASSERT rather than EXPECT, so that labels.back() and the last label number are read only
        // when the label count is right.
        ASSERT_EQ(group.AttributeCount(), c.labels);
        EXPECT_EQ(group.labels.back(), c.lastLabel);
        // LabelNumber takes a one-based attribute, so the last attribute maps to firstLabel +
        // labels - 1. For group 2 that is 321 + 22 - 1 = 342.
        EXPECT_EQ(group.LabelNumber(group.AttributeCount()),
                  c.firstLabel + static_cast<std::int32_t>(c.labels) - 1);
    }
}

// Of the 25 groups, four (11, 17, 18, 23) are not counted and three (11, 18, 23) run no query.
// Group 17 has no counted class but still reads Win32_NetworkAdapter.
TEST(DmtfGroups, TwentyOneCountedAndThreeWithoutAQuery) {
    int counted = 0;
    int readNone = 0;
    for (const auto& group : kDmtfGroups) {
        counted += group.Counted() ? 1 : 0;
        readNone += group.readClass.empty() ? 1 : 0;
    }
    EXPECT_EQ(counted, 21);
    EXPECT_EQ(readNone, 3);
}

// Each group's first label number must lie above the previous group's last one, so numbers never
// overlap across groups. The sizes 7 + 22 + ... + 10 add to 269, and group 25 ends at 1031 + 10 -
// 1 = 1040.
TEST(DmtfGroups, LabelsAre269DistinctAscendingNumbersAndExactTexts) {
    std::size_t total = 0;
    // Starting at 0 only requires group 1's first number to be positive.
    std::int32_t lastNumber = 0;
    for (const auto& group : kDmtfGroups) {
        EXPECT_GT(group.firstLabelNumber, lastNumber) << group.displayName;
        lastNumber = group.LabelNumber(group.AttributeCount());
        total += group.AttributeCount();
        for (auto label : group.labels) {
            // Labels must be non-empty and carry no leading or trailing space, since the texts are
            // compared exactly.
            EXPECT_FALSE(label.empty()) << group.displayName;
            EXPECT_NE(label.front(), ' ');
            EXPECT_NE(label.back(), ' ');
        }
    }
    EXPECT_EQ(total, 269u);
    EXPECT_EQ(lastNumber, 1040);

    // The slips the console has always shown stay as they are.
    EXPECT_EQ(Group(1).labels[0], "Manufacturer");
    // Indexes are zero-based, so labels[1] is attribute 2.
    EXPECT_EQ(Group(2).labels[1], "Disk Index");
    EXPECT_EQ(Group(12).labels[5], "Video Memory type");
    EXPECT_EQ(Group(12).labels[13], "Current Number of Colums");
    EXPECT_EQ(Group(13).labels[22], "Operaional Group Index");
    EXPECT_EQ(Group(20).labels[2], "Portable Battery Manufacture");
    EXPECT_EQ(Group(22).labels[3], "Total Free space in Paging Files");
    EXPECT_EQ(Group(24).labels[1], "Parallel Base I/O Address Low");
}

TEST(DmtfGroups, GroupNamesAreExactly25InOrder) {
    // Seeded with a stale entry: a result of 25 and not 26 shows LoadGroupNames replaces the
    // vector rather than appending to it.
    std::vector<std::string> names = {"left over"};
    LoadGroupNames(names);
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names.front(), "DMTF|ComponentID|001");
    // Index 9 is group 10.
    EXPECT_EQ(names[9], "DMTF|System Slots|003");
    EXPECT_EQ(names.back(), "DMTF|Serial Ports|003");
    // The set has the same size only if no two names repeat.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 25u);
}

TEST(WmiMoniker, MachineNameGoesInUnchanged) {
    EXPECT_EQ(WmiMoniker("."), "winmgmts://./root/cimv2");
    EXPECT_EQ(WmiMoniker("nb-Sales01"), "winmgmts://nb-Sales01/root/cimv2");
    EXPECT_EQ(SelectAll("DMTF_DISKS"), "select * from DMTF_DISKS");
    EXPECT_EQ(InstanceMoniker(".", "DMTF_DynamicStates", "1"),
              "winmgmts://./root/cimv2:DMTF_DynamicStates='1'");
}

// Each decoder's attribute numbers must be the rows of its group's labels that they name.
TEST(ValueDecoders, AttributesNameTheirGroupsRows) {
    // One attribute a decoder handles, with the label text that the attribute's row must carry.
    struct Row {
        const ValueDecoder* decoder;
        std::int16_t attribute;
        const char* label;
    };
    const Row rows[] = {
        {&kDecodeDisks, 1, "Storage Type"},
        {&kDecodeDisks, 3, "Storage Interface Type"},
        {&kDecodeDisks, 5, "Media Loaded"},
        {&kDecodeDisks, 6, "Removable Drive"},
        {&kDecodeDisks, 7, "Removable Media"},
        {&kDecodeContainer, 1, "Container or Chassis Type"},
        {&kDecodeContainer, 3, "Chassis Lock Present"},
        {&kDecodeContainer, 4, "Bootup State"},
        {&kDecodeContainer, 5, "Power State"},
        {&kDecodeContainer, 6, "Thermal State"},
        {&kDecodeContainer, 12, "Container Security Status"},
        {&kDecodeProcessor, 2, "Processor Type"},
        {&kDecodeProcessor, 3, "Processor Family"},
        {&kDecodeProcessor, 7, "Processor Upgrade"},
        {&kDecodeProcessor, 13, "Status"},
        {&kDecodeBios, 11, "Primary BIOS"},
        {&kDecodeMemoryDevice, 6, "Form Factor"},
        {&kDecodeMemoryDevice, 9, "Memory Type"},
        {&kDecodeMemoryDevice, 10, "Type Detail"},
        {&kDecodeMemoryArray, 2, "Memory Array Location"},
        {&kDecodeMemoryArray, 3, "Memory Array Use"},
        {&kDecodeMemoryArray, 7, "Memory Error Correction"},
    };
    // Every attribute of every decoder is counted. Matching the 22 rows below means each decoded
    // attribute is listed here exactly once in number.
    std::size_t coded = 0;
    for (const ValueDecoder* decoder : kValueDecoders) coded += decoder->attributes.size();
    EXPECT_EQ(coded, std::size(rows));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.decoder->name);
        // Attributes are one-based, hence the - 1. kDecodeDisks attribute 1 is Group(2).labels[0],
        // "Storage Type".
        EXPECT_EQ(Group(row.decoder->group).labels[row.attribute - 1], row.label);
        // DecoderOf must lead from a group number back to this same decoder. Group 1 has no
        // decoder, so it gives nullptr.
        EXPECT_EQ(DecoderOf(row.decoder->group), row.decoder);
    }
    EXPECT_EQ(DecoderOf(1), nullptr);
}

// kComponentIdRows holds one row per group 1 label, with attributes 1 through 7 in order. The
// first row's property is "Manufacture", unlike its label "Manufacturer".
TEST(ReaderRows, ComponentIdRowsCoverItsLabels) {
    ASSERT_EQ(std::size(kComponentIdRows), Group(1).AttributeCount());
    for (std::size_t k = 0; k < std::size(kComponentIdRows); ++k)
        EXPECT_EQ(kComponentIdRows[k].attribute, static_cast<std::int16_t>(k + 1));
    EXPECT_EQ(kComponentIdRows[0].property, "Manufacture");
}

}  // namespace
}  // namespace kal::basics
