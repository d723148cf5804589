/*
 * Tests the Software section on machines built by SectionsFixture, each test writing MOF instances
 * of Kalvorn_SoftwareInf and Kalvorn_DriverInf and then exporting the section on its own. Results
 * are checked either as the whole text or as the "Software" and "Drivers" blocks cut out by Block,
 * and the error log is checked by the place of each entry. Item, Join, Software and Driver build
 * the expected lines and the instance text. Each AddMachine call makes a new machine and resets
 * the engine, so the loop cases share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kaldump/engine/tests/sections_fixture.h"

namespace {

using kal::dump::kSoftwareSection;
using kal::dump::testing::Block;
using kal::dump::testing::kNoValue;
using kal::dump::testing::LogEntry;
using Texts = std::vector<std::string>;

// One item's lines: name, version, the empty line.
Texts Item(const std::string& name, const std::string& version) {
    // Each item ends with an empty line, so a block of n items has 3n lines.
    return {"    Name = " + name, "    Version = " + version, ""};
}
// `first` is taken by value, so the joined list is returned and the caller's lists stay unchanged.
Texts Join(Texts first, const Texts& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// `version` is pasted into the MOF unquoted, so callers pass "\"3.1\"" for a string or "NULL" for
// a null value.
std::string Software(const std::string& name, const std::string& version) {
    return "instance of Kalvorn_SoftwareInf { Name = \"" + name + "\"; Version = " + version +
           "; };\n";
}
std::string Driver(const std::string& name, const std::string& version) {
    return "instance of Kalvorn_DriverInf { Name = \"" + name + "\"; Version = " + version +
           "; };\n";
}

class SoftwareSectionTest : public kal::dump::testing::SectionsFixture {};

// The layout, and the Null rules: a software version leaves its line empty, a driver version
// shows NoValueText.
TEST_F(SoftwareSectionTest, ListsWithNullVersions) {
    // One null version per class shows that the two lists treat Null differently.
    AddMachine(Software("KALVORN Orvanel", "\"3.1\"") + Software("Sales Tool", "NULL") +
               Driver("PRO/100", "\"7.0\"") + Driver("TouchPad", "NULL"));
    EXPECT_EQ(Export(kSoftwareSection),
              "Software Information\r\n"
              "  Software\r\n"
              "    Name = KALVORN Orvanel\r\n    Version = 3.1\r\n\r\n"
              "    Name = Sales Tool\r\n    Version = \r\n\r\n"
              "  Drivers\r\n"
              "    Name = PRO/100\r\n    Version = 7.0\r\n\r\n"
              "    Name = TouchPad\r\n    Version = " +
                  std::string(kNoValue) + "\r\n\r\n");
    // A null version is not an error, so nothing is logged.
    EXPECT_TRUE(Log().empty());
}

TEST_F(SoftwareSectionTest, EmptyListsShowOneItemOfNoValueText) {
    // With no instances both lists are empty, yet each block still holds one item that reads
    // NoValueText.
    AddMachine("");
    const std::string text = Export(kSoftwareSection);
    EXPECT_EQ(Block(text, "Software"), Item(kNoValue, kNoValue));
    EXPECT_EQ(Block(text, "Drivers"), Item(kNoValue, kNoValue));
    EXPECT_TRUE(Log().empty());
}

// Every item the class lists is written once, in walk order, whatever its key.
TEST_F(SoftwareSectionTest, ManyItemsAreAllWritten) {
    std::string mof;
    // Builds 300 instances, "App 1" to "App 300", all with version 1.0.
    for (int i = 1; i <= 300; ++i) mof += Software("App " + std::to_string(i), "\"1.0\"");
    AddMachine(mof);
    const Texts block = Block(Export(kSoftwareSection), "Software");
    // 300 items of 3 lines make 900 lines; only the first and last items are compared, which
    // checks the walk order.
    ASSERT_EQ(block.size(), 300u * 3);
    EXPECT_EQ(Texts(block.begin(), block.begin() + 3), Item("App 1", "1.0"));
    EXPECT_EQ(Texts(block.end() - 3, block.end()), Item("App 300", "1.0"));
    EXPECT_TRUE(Log().empty());
}

// A class the machine does not serve: one unreadable item and two entries per list.
TEST_F(SoftwareSectionTest, MissingClassesAreLoggedTwice) {
    // Each case holds the machine.ini lines, the expected Software and Drivers blocks, and the
    // places of the log entries in order.
    const struct {
        const char* ini;
        Texts software;
        Texts drivers;
        Texts places;
    } cases[] = {
        {"[wmi.missing]\nKalvorn_SoftwareInf = yes\n",
         Item(kNoValue, ""),
         Item("PRO/100", "7.0"),
         {"Software Information (Kalvorn_SoftwareInf)",
          "Software Information (Kalvorn_SoftwareInf)"}},
        {"[wmi.missing]\nKalvorn_DriverInf = yes\n",
         Join(Item("KALVORN Orvanel", "3.1"), Item("Sales Tool", "2")),
         Item(kNoValue, kNoValue),
         {"Software Information (Kalvorn_DriverInf)", "Software Information (Kalvorn_DriverInf)"}},
        {"[wmi.fail]\nKalvorn_SoftwareInf = after 1\n",
         Item("KALVORN Orvanel", "3.1"),
         Item("PRO/100", "7.0"),
         {"Software Information (Kalvorn_SoftwareInf)",
          "Software Information (Kalvorn_SoftwareInf)"}},
    };
    // Every machine has two software items and one driver, so each case shows which list lost
    // what. The third case makes the Software walk fail after its first item, and only "KALVORN
    // Orvanel" is written.
    for (const auto& c : cases) {
        AddMachine(Software("KALVORN Orvanel", "\"3.1\"") + Software("Sales Tool", "\"2\"") +
                       Driver("PRO/100", "\"7.0\""),
                   c.ini);
        const std::string text = Export(kSoftwareSection);
        EXPECT_EQ(Block(text, "Software"), c.software) << c.ini;
        EXPECT_EQ(Block(text, "Drivers"), c.drivers) << c.ini;
        Texts places;
        // Only the place of each entry is compared, not its error text.
        for (const LogEntry& entry : Log()) places.push_back(entry.place);
        EXPECT_EQ(places, c.places) << c.ini;
    }
}

// A label the component cannot give reads "Error : No Local Data"; the failure is logged once.
TEST_F(SoftwareSectionTest, MissingLabelIsWrittenAsNoLocalData) {
    // Two texts are taken out of KALShims, and the other components keep their sample texts.
    auto shims = plat::testing::SampleResourceTexts("KALShims");
    shims.erase(301);
    shims.erase(202);
    AddMachine(Driver("PRO/100", "\"7.0\""), "", plat::testing::SampleResourceTexts("KALPieces"),
               shims);
    const std::string text = Export(kSoftwareSection);
    // With those texts gone, the Drivers title and the version label both read the fallback text,
    // so the block is found under that title.
    EXPECT_EQ(Block(text, "Error : No Local Data"),
              (Texts{"    Name = PRO/100", "    Error : No Local Data = 7.0", ""}));
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    // The entry carries the section's own place, not the place of a class.
    EXPECT_EQ(log[0].place, "Software Information");
    EXPECT_TRUE(log[0].error.starts_with("326 ")) << log[0].error;
}

}  // namespace
