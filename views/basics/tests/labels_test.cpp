/*
 * Tests how LoadAttributeLabels fills LabelTables through a FakeResources opener, which answers
 * "#<number>" and records each number asked. With the component present, every group's table gets
 * one fetched label per attribute plus an unset spare slot. Without it, the tables get the
 * built-in English labels and no spare. A failed lookup stops the build there and reports the
 * number; earlier groups are finished, the current one is part-filled, and later ones keep what
 * they held.
 */
#include <gtest/gtest.h>

#include "views/basics/attribute_labels.h"
#include "views/basics/tests/fake_resources.h"

namespace kal::basics {
namespace {

using testing::FakeResources;
using testing::kUnset;
using testing::Text;

TEST(AttributeLabels, FromResourcesEveryTableHasOneSpareSlot) {
    FakeResources resources;
    LabelTables tables;
    ASSERT_TRUE(LoadAttributeLabels(tables, resources.Opener()).Complete());
    // One open per load, and 269 lookups running from label 301 up to 1040.
    EXPECT_EQ(resources.opens, 1);
    EXPECT_EQ(resources.requests.size(), 269u);
    EXPECT_EQ(resources.requests.front(), 301);
    EXPECT_EQ(resources.requests.back(), 1040);

    EXPECT_EQ(tables[0], (SlotTable{Text("#301"), Text("#302"), Text("#303"), Text("#304"),
                                    Text("#305"), Text("#306"), Text("#307"), kUnset}));
    ASSERT_EQ(tables[1].size(), 23u);
    EXPECT_EQ(tables[1][21], Text("#342"));
    EXPECT_EQ(tables[1][22], kUnset);
    // Group 22 alone ends in an empty text rather than nothing.
    ASSERT_EQ(tables[21].size(), 7u);
    // Group 22's spare slot holds an empty text, where every other table leaves it unset.
    EXPECT_EQ(tables[21][6], Text(""));
    for (const auto& group : kDmtfGroups) {
        // Tables are indexed by group number minus 1.
        const SlotTable& table = tables[static_cast<std::size_t>(group.number - 1)];
        ASSERT_EQ(table.size(), group.AttributeCount() + 1) << group.displayName;
        for (std::size_t k = 0; k < group.AttributeCount(); ++k)
            EXPECT_EQ(table[k], Text(FakeResources::TextOf(group.LabelNumber(k + 1))));
    }
}

TEST(AttributeLabels, WithoutResourcesExactlyTheEnglishLabels) {
    auto resources = FakeResources::Missing();
    LabelTables tables;
    ASSERT_TRUE(LoadAttributeLabels(tables, resources.Opener()).Complete());
    EXPECT_EQ(resources.opens, 1);
    EXPECT_TRUE(resources.requests.empty());

    ASSERT_EQ(tables[0].size(), 7u);
    EXPECT_EQ(tables[0].front(), Text("Manufacturer"));
    EXPECT_EQ(tables[0].back(), Text("UUID"));
    EXPECT_EQ(tables[1].size(), 22u);
    EXPECT_EQ(tables[20], (SlotTable{Text("AC Line Status"), Text("Docking Status")}));
    EXPECT_EQ(tables[21].size(), 6u);
    EXPECT_EQ(tables[11][13], Text("Current Number of Colums"));
    EXPECT_EQ(tables[12][22], Text("Operaional Group Index"));
}

TEST(AttributeLabels, FailureStopsTheBuildInTheTableInHand) {
    LabelTables tables;
    auto missing = FakeResources::Missing();
    // Loading without the component first gives the later groups English labels to keep.
    LoadAttributeLabels(tables, missing.Opener());  // an earlier start left English tables

    auto failing = FakeResources::FailingOn(425);  // attribute 5 of group 6
    EXPECT_EQ(LoadAttributeLabels(tables, failing.Opener()).failedNumber, 425);
    EXPECT_EQ(failing.requests.back(), 425);
    EXPECT_EQ(tables[4].size(), 9u);  // group 5 was finished
    EXPECT_EQ(tables[4][7], Text("#408"));
    EXPECT_EQ(tables[5],
              (SlotTable{Text("#421"), Text("#422"), Text("#423"), Text("#424"), kUnset, kUnset,
                         kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset}));
    // Group 7's table still holds the English labels from the earlier load.
    EXPECT_EQ(tables[6].size(), 13u);  // group 7 keeps the earlier English labels
    EXPECT_EQ(tables[6][0], Text("Processor Index"));
}

// Each load decides from its own open: sizes swing from 8 to 7 and back to 8 as the component
// appears, vanishes and returns.
TEST(AttributeLabels, EachStartRebuildsFromItsOwnDecision) {
    LabelTables tables;
    FakeResources present;
    LoadAttributeLabels(tables, present.Opener());
    auto missing = FakeResources::Missing();
    LoadAttributeLabels(tables, missing.Opener());
    EXPECT_EQ(tables[0].size(), 7u);
    EXPECT_EQ(tables[21].size(), 6u);
    LoadAttributeLabels(tables, present.Opener());
    EXPECT_EQ(tables[0].size(), 8u);
}

}  // namespace
}  // namespace kal::basics
