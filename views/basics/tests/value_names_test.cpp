/*
 * Checks LoadValueNameTables against fake resource components: a full one, a missing one, one
 * present for a single open, and ones that fail on a given number. A full component answers each
 * number with a text the tests expect as "#" followed by the number, so every slot can be traced
 * to the number requested for it. The tests cover the order of the three decisions and their
 * requests, the table sizes under either build, the English spellings, a fresh open for each
 * decision, and what a failed request leaves in each text and table.
 */
#include <gtest/gtest.h>

#include "views/basics/tests/fake_resources.h"
#include "views/basics/value_names.h"

namespace kal::basics {
namespace {

using testing::FakeResources;
using testing::kUnset;
using testing::Text;

// One expected table: the resource numbers first to last that it requests, its size when built
// from resources and when built from English, and its last English text.
struct TableCase {
    NameTable id;
    std::int32_t first;
    std::int32_t last;
    std::size_t slotsWithResources;
    std::size_t englishNames;
    const char* lastEnglish;
};

// Written out again from the table of tables, not copied from the data.
const TableCase kTableCases[] = {
    {NameTable::kScanMode, 1101, 1104, 5, 4, "Non Interlaced"},
    {NameTable::kPrimaryBios, 1151, 1152, 3, 2, "True"},
    {NameTable::kChassisType, 1201, 1223, 25, 23, "Rack Mount Chassis"},
    {NameTable::kChassisLock, 1251, 1252, 3, 2, "True"},
    {NameTable::kBootupState, 1261, 1266, 7, 6, "Non-Recoverable"},
    {NameTable::kPowerState, 1271, 1276, 7, 6, "Non-Recoverable"},
    {NameTable::kThermalState, 1281, 1286, 7, 6, "Non-Recoverable"},
    {NameTable::kContainerSecurity, 1291, 1295, 6, 5, "Container security breached"},
    {NameTable::kStorageType, 1301, 1313, 14, 13, "Digital Versatile Disk (DVD) RAM Drive"},
    {NameTable::kStorageInterface, 1321, 1336, 16, 15, "Enhanced ATA/IDE"},
    {NameTable::kMediaLoaded, 1341, 1342, 3, 2, "True"},
    {NameTable::kRemovableDrive, 1351, 1352, 3, 2, "True"},
    {NameTable::kRemovableMedia, 1351, 1352, 3, 2, "True"},
    {NameTable::kProcessorType, 1371, 1376, 7, 6, "Video Processor"},
    {NameTable::kProcessorFamily, 1381, 1478, 98, 98, "AMD Athlon(TM) 64 Processor Family"},
    {NameTable::kProcessorUpgrade, 1481, 1497, 18, 17, "Socket 940"},
    {NameTable::kProcessorStatus, 1501, 1506, 7, 6, "Idle"},
    {NameTable::kMemoryFormFactor, 1521, 1534, 15, 14, "SRIMM"},
    {NameTable::kMemoryType, 1541, 1558, 19, 18, "DDR"},
    {NameTable::kMemoryTypeDetail, 1561, 1572, 19, 12, "Non-volatile"},
    {NameTable::kMemoryArrayLocation, 1601, 1615, 16, 15, "PC-98/Card slot add-on card"},
    {NameTable::kMemoryArrayUse, 1621, 1627, 8, 7, "Cache Memory"},
    {NameTable::kMemoryErrorCorrection, 1631, 1637, 8, 7, "CRC"},
};

TEST(ValueNameTables, FromResourcesEachTableHasItsSlotsAndNumbers) {
    FakeResources resources;
    ValueNames names;
    ASSERT_TRUE(LoadValueNameTables(names, resources.Opener()).Complete());
    EXPECT_EQ(resources.opens, 3);  // three decisions
    // 293 counts requests, not distinct numbers: the 289 numbers of the 23 tables (4 + 2 + 23 +
    // ...) plus the four single texts. Numbers 1351 and 1352 are asked for once by each removable
    // table.
    EXPECT_EQ(resources.requests.size(), 293u);
    // The first five requests give the order: the two texts of the first decision, the two of the
    // second, then slot 0 of the scan-mode table.
    EXPECT_EQ(std::vector<std::int32_t>(resources.requests.begin(), resources.requests.begin() + 5),
              (std::vector<std::int32_t>{211, 221, 1121, 1122, 1101}));
    EXPECT_EQ(names.noValueText, "#211");
    EXPECT_EQ(names.childLabel, "#221");
    EXPECT_EQ(names.harddiskText, "#1121");
    EXPECT_EQ(names.hddText, "#1122");

    ASSERT_EQ(std::size(kTableCases), kNameTableCount);
    for (std::size_t t = 0; t < kNameTableCount; ++t) {
        const TableCase& c = kTableCases[t];
        SCOPED_TRACE(TableDef(c.id).name);
        // TableDef and names[] index by the enumerator's value, so the array of definitions must
        // list the tables in enum order.
        EXPECT_EQ(kValueNameTables[t].id, c.id) << "build order";
        const SlotTable& table = names[c.id];
        ASSERT_EQ(table.size(), c.slotsWithResources);
        // Slots past the requested numbers stay unset. For example, scan mode asks for 1101 to
        // 1104, which is four numbers, so slot 4 of its five slots must be kUnset.
        const auto numbers = static_cast<std::size_t>(c.last - c.first + 1);
        for (std::size_t k = 0; k < table.size(); ++k) {
            const Slot expected =
                k < numbers ? Text(FakeResources::TextOf(c.first + static_cast<std::int32_t>(k)))
                            : kUnset;
            EXPECT_EQ(table[k], expected) << "slot " << k;
        }
    }
}

TEST(ValueNameTables, WithoutResourcesExactlyTheEnglishNames) {
    auto resources = FakeResources::Missing();
    ValueNames names;
    ASSERT_TRUE(LoadValueNameTables(names, resources.Opener()).Complete());
    // A missing component is never asked for a number, so every text and table comes from the
    // built-in English.
    EXPECT_TRUE(resources.requests.empty());
    EXPECT_EQ(names.noValueText, "<Empty>");
    EXPECT_EQ(names.childLabel, "Index");
    EXPECT_EQ(names.harddiskText, "Harddisk");
    EXPECT_EQ(names.hddText, "HDD");
    for (const auto& c : kTableCases) {
        SCOPED_TRACE(TableDef(c.id).name);
        const SlotTable& table = names[c.id];
        ASSERT_EQ(table.size(), c.englishNames);
        // The five two-entry tables are the False/True ones, which start with "False"; every other
        // English table starts with "Other".
        EXPECT_EQ(table.front(), Text(c.englishNames == 2 ? "False" : "Other"));
        EXPECT_EQ(table.back(), Text(c.lastEnglish));
    }
}

// Texts that are easy to "correct" by mistake, and the slots that anchor the family map.
TEST(ValueNameTables, EnglishNamesKeepTheirSpelling) {
    auto resources = FakeResources::Missing();
    ValueNames names;
    LoadValueNameTables(names, resources.Opener());
    const struct {
        NameTable id;
        std::size_t slot;
        const char* text;
    } cases[] = {
        {NameTable::kChassisType, 8, "LapTop"},
        {NameTable::kChassisType, 14, "Space-saving"},
        {NameTable::kStorageType, 6, "TOptical RW"},
        {NameTable::kStorageInterface, 7, "ST506"},
        {NameTable::kProcessorFamily, 13, "Pentium(R) Processor with MMX(TM) Technology"},
        {NameTable::kProcessorFamily, 24, "AMD Athlon(TM) Processor Family"},
        {NameTable::kProcessorFamily, 25, "AMD29000 Family"},
        {NameTable::kProcessorFamily, 26, "K6-2+"},
        {NameTable::kProcessorFamily, 64, "Hobbit Family"},
        {NameTable::kProcessorFamily, 78,
         "Pentium(R) III Processor with Intel(R) SpeedStep(TM) Technology"},
        {NameTable::kProcessorFamily, 95, "Video Processo"},
        {NameTable::kProcessorFamily, 96, "Pentium(R) M Processor"},
        {NameTable::kProcessorUpgrade, 13, "Socket A (Socket 462)"},
        {NameTable::kMemoryTypeDetail, 2, "fast paged"},
        {NameTable::kMemoryArrayLocation, 9, "NuBus"},
        {NameTable::kMemoryArrayLocation, 10, "PC-98/C20 add-on card"},
        {NameTable::kMemoryArrayUse, 5, "Non Volatile RAM"},
    };
    // at() throws for a slot past the table's end, so a shortened table fails here instead of
    // being read beyond its end.
    for (const auto& c : cases) EXPECT_EQ(names[c.id].at(c.slot), Text(c.text)) << c.text;
}

TEST(ValueNameTables, EachDecisionOpensTheComponentAnew) {
    // Created for the first decision only: NoValueText and ChildLabel from resources, the rest
    // built in.
    auto resources = FakeResources::PresentForOpens(1);
    ValueNames names;
    ASSERT_TRUE(LoadValueNameTables(names, resources.Opener()).Complete());
    // The component is opened again for each decision, whether or not an earlier open found it.
    EXPECT_EQ(resources.opens, 3);
    EXPECT_EQ(names.noValueText, "#211");
    EXPECT_EQ(names.childLabel, "#221");
    EXPECT_EQ(names.harddiskText, "Harddisk");
    // The size is four, the English count, rather than the five slots of a resource build, which
    // shows the third decision filled the tables from English.
    EXPECT_EQ(names[NameTable::kScanMode].size(), 4u);
}

TEST(ValueNameTables, FailureStopsTheBuildInTheTableInHand) {
    ValueNames names;
    auto missing = FakeResources::Missing();
    // The English load gives every table known contents first, so the test can tell which tables
    // the failing load rewrote.
    LoadValueNameTables(names, missing.Opener());

    auto failing = FakeResources::FailingOn(1383);
    EXPECT_EQ(LoadValueNameTables(names, failing.Opener()).failedNumber, 1383);
    EXPECT_EQ(names[NameTable::kProcessorType].size(), 7u);  // finished before
    const SlotTable& family = names[NameTable::kProcessorFamily];
    ASSERT_EQ(family.size(), 98u);
    // Processor family requests numbers from 1381 upward. Slots 0 and 1 receive #1381 and #1382,
    // the request for 1383 fails, and the table keeps its 98 slots with slot 2 left unset.
    EXPECT_EQ(family[1], Text("#1382"));
    EXPECT_EQ(family[2], kUnset);
    EXPECT_EQ(names[NameTable::kProcessorUpgrade].size(), 17u);  // not reached: English still

    ValueNames fresh;
    LoadValueNameTables(fresh, missing.Opener());
    auto failingEarly = FakeResources::FailingOn(221);
    EXPECT_EQ(LoadValueNameTables(fresh, failingEarly.Opener()).failedNumber, 221);
    // Failing on 221 stops inside the first decision. The text for 211 was already written,
    // ChildLabel keeps the English from the earlier load, and no later decision opens the
    // component.
    EXPECT_EQ(fresh.noValueText, "#211");
    EXPECT_EQ(fresh.childLabel, "Index");
    EXPECT_EQ(failingEarly.opens, 1);
}

}  // namespace
}  // namespace kal::basics
