/*
 * Checks the name tables the standard section loads and how DecodeStdValue names codes with them.
 * NumberTexts gives every id from 301 to 1640 the text "T" followed by its id, so each slot shows
 * which id it was loaded from. ExpectTables walks every group's labels, every value table and the
 * two disk texts against a function from id to expected text. Texts that cannot be loaded must
 * leave the shapes unchanged and put kNoLocalData in the slots they would fill.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "kaldump/standard/standard_decoders.h"
#include "kaldump/standard/tests/standard_fixture.h"
#include "platform/automation/vb.h"

namespace {

using kal::basics::NameTable;
using kal::dump::DecodeStdValue;
using kal::dump::ExportLabelCount;
using kal::dump::ExportNameTableSlots;
using kal::dump::kNoLocalData;
using kal::dump::testing::LogEntry;
namespace basics = kal::basics;
namespace vb = win::vb;

// Every text the section asks for, each naming its id, but the ids left out.
std::map<int, std::string> NumberTexts(std::initializer_list<int> leftOut = {}) {
    std::map<int, std::string> texts;
    // That is 1340 ids; NumberTexts({1381}) drops one and leaves 1339, so only that lookup fails.
    for (int id = 301; id <= 1640; ++id) texts[id] = "T" + std::to_string(id);
    for (int id : leftOut) texts.erase(id);
    return texts;
}

std::string Text(const basics::Slot& slot) {
    // An unset slot reads "(unset)", which no loaded text equals.
    return slot ? *slot : "(unset)";
}
std::string Id(std::int32_t id) {
    return "T" + std::to_string(id);
}

class StandardTablesTest : public kal::dump::testing::StandardFixture {
  protected:
    // Checks every table's shape and each slot against `expected` (the text of an id).
    void ExpectTables(const std::function<std::string(std::int32_t)>& expected) {
        // One name per group, in group number order.
        ASSERT_EQ(tables_.groupNames.size(), basics::kGroupCount);
        for (const auto& group : basics::kDmtfGroups) {
            SCOPED_TRACE(group.displayName);
            EXPECT_EQ(tables_.groupNames[group.number - 1], group.displayName);
            const auto& labels = tables_.labels[group.number - 1];
            const std::size_t count = ExportLabelCount(group.number);
            // Each group keeps one spare slot past its labels: 8 labels give 9 slots.
            ASSERT_EQ(labels.size(), count + 1);
            for (std::size_t k = 0; k < count; ++k)
                EXPECT_EQ(Text(labels[k]), expected(group.firstLabelNumber + std::int32_t(k)));
            EXPECT_FALSE(labels[count]) << "the spare label is never set";
        }
        for (const auto& def : basics::kValueNameTables) {
            SCOPED_TRACE(def.name);
            const auto& table = tables_[def.id];
            ASSERT_EQ(table.size(), ExportNameTableSlots(def.id));
            for (std::size_t k = 0; k < table.size(); ++k) {
                // Only the first def.numbers slots are loaded; the rest of the table, sized as the
                // exporter sizes it, stays unset.
                if (k < def.numbers)
                    EXPECT_EQ(Text(table[k]), expected(def.firstNumber + std::int32_t(k)));
                else
                    EXPECT_FALSE(table[k]);
            }
        }
        EXPECT_EQ(tables_.harddiskText, expected(1121));
        EXPECT_EQ(tables_.hddText, expected(1122));
    }
};

TEST_F(StandardTablesTest, ShapesAreTheExportersAndEveryTextIsItsId) {
    AddMachine("", "", NumberTexts());
    Export();
    ExpectTables(Id);
    // The exporter's own shapes beside the view's.
    EXPECT_EQ(tables_.labels[0].size(), 9u);
    EXPECT_EQ(tables_.labels[21].size(), 7u);
    EXPECT_EQ(tables_[NameTable::kMemoryTypeDetail].size(), 13u);
    EXPECT_EQ(tables_[NameTable::kChassisType].size(), 25u);
    // The names the view gives codes 131 and 16 are loaded too.
    EXPECT_EQ(Text(tables_[NameTable::kProcessorFamily].at(97)), "T1478");
    EXPECT_EQ(Text(tables_[NameTable::kStorageInterface].at(15)), "T1336");
}

TEST_F(StandardTablesTest, TextsThatCannotBeHadReadNoLocalDataAndTheShapesStay) {
    struct Case {
        const char* what;
        std::optional<std::map<int, std::string>> texts;
        std::initializer_list<int> failing;
        std::vector<LogEntry> log;
    } cases[] = {
        {"no component", std::nullopt, {}, {}},
        {"a component failing on 1381",
         NumberTexts({1381}),
         {1381},
         {{"Standard Information", "326 Resource with identifier '1381' not found"}}},
        {"failing on 305 and 1122: one entry",
         NumberTexts({305, 1122}),
         {305, 1122},
         {{"Standard Information", "326 Resource with identifier '305' not found"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddMachine("", "", c.texts);
        Export();
        ExpectTables([&](std::int32_t id) {
            // With no component every id fails; otherwise only the listed ids fail.
            bool fails = !c.texts;
            for (int failing : c.failing) fails |= failing == id;
            return fails ? std::string(kNoLocalData) : Id(id);
        });
        // Only load failures, which are logged at the plain section place, are compared here.
        std::vector<LogEntry> loadLog;
        for (const auto& entry : Log())
            if (entry.place == "Standard Information") loadLog.push_back(entry);
        // When several texts fail, only the first failure is logged: 305 and 1122 leave one entry,
        // for 305.
        EXPECT_EQ(loadLog, c.log);
    }
}

// The exporter decodes as the view does, and records a failed lookup without clearing
// anything pending before it.
TEST_F(StandardTablesTest, DecodersNameCodesAsTheViewAndRecordFailedLookups) {
    AddMachine("", "", NumberTexts());
    Export();
    // Processor codes 500, 185 and 131 each give a text of their own, and -32768 for attribute 2
    // sets overflow rather than a subscript error.
    struct Case {
        const basics::ValueDecoder& decoder;
        win::SHORT attribute;
        win::SHORT code;
        const char* name;  // nullptr: Empty
        win::LONG error;
    } cases[] = {
        {basics::kDecodeDisks, 3, 15, "T1335", 0},
        {basics::kDecodeDisks, 3, 16, "T1336", 0},
        {basics::kDecodeDisks, 3, 0, nullptr, vb::vbErrSubscriptOutOfRange},
        {basics::kDecodeDisks, 6, 0, "T1351", 0},
        {basics::kDecodeDisks, 7, 1, "T1352", 0},
        {basics::kDecodeDisks, 6, 2, nullptr, 0},
        {basics::kDecodeDisks, 6, -1, nullptr, vb::vbErrSubscriptOutOfRange},
        {basics::kDecodeDisks, 2, 5, nullptr, 0},
        {basics::kDecodeBios, 0, 1, "T1152", 0},
        {basics::kDecodeContainer, 1, 23, "T1223", 0},
        {basics::kDecodeContainer, 1, 25, nullptr, 0},
        {basics::kDecodeContainer, 1, 26, nullptr, vb::vbErrSubscriptOutOfRange},
        {basics::kDecodeContainer, 7, 1, nullptr, 0},
        {basics::kDecodeProcessor, 3, 30, "T1406", 0},
        {basics::kDecodeProcessor, 3, 185, "T1477", 0},
        {basics::kDecodeProcessor, 3, 500, "T1476", 0},
        {basics::kDecodeProcessor, 3, 131, "T1478", 0},
        {basics::kDecodeProcessor, 3, 20, nullptr, 0},
        {basics::kDecodeProcessor, 2, -32768, nullptr, vb::vbErrOverflow},
        {basics::kDecodeMemoryDevice, 10, 12, "T1572", 0},
        {basics::kDecodeMemoryDevice, 10, 13, nullptr, 0},
        {basics::kDecodeMemoryDevice, 10, 14, nullptr, vb::vbErrSubscriptOutOfRange},
        {basics::kDecodeMemoryArray, 2, 9, "T1609", 0},
        {basics::kDecodeMemoryArray, 2, 10, "T1610", 0},
        {basics::kDecodeMemoryArray, 2, 16, nullptr, 0},
        {basics::kDecodeMemoryArray, 2, 164, "T1615", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.decoder.name) + " " + std::to_string(c.attribute) + " " +
                     std::to_string(c.code));
        // Err is preset to 91 before each call; a call that ends without error must leave it
        // there, so a failed lookup shows only through the number it sets.
        vb::Err().Set(vb::Error(vb::vbErrObjectNotSet));
        const win::Variant name = DecodeStdValue(c.decoder, tables_, c.attribute, c.code);
        if (c.name)
            EXPECT_EQ(name, win::Variant(c.name));
        else
            EXPECT_TRUE(name.IsEmpty());
        // Empty with no error means an unset slot inside the table; subscript out of range means a
        // code outside it, as container codes 25 and 26 show at the table's edge.
        EXPECT_EQ(vb::Err().Number, c.error ? c.error : vb::vbErrObjectNotSet);
    }
    // Err is shared state; clearing it keeps the preset from reaching later tests.
    vb::Err().Clear();
}

}  // namespace
