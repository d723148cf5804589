/*
 * Checks how the command line is cut into an argument list: the text after the program name, then
 * its words split at blanks and tabs.
 */
#include "kaldump/engine/command_line.h"

#include <gtest/gtest.h>

namespace {

using kal::dump::ArgumentList;
using std::nullopt;

// Every expected list opens and closes with an unset slot; with a limit of 10, words past the
// tenth are dropped.
TEST(SplitCommandLine, WordsAtBlanksAndTabsWithAnUnsetSlotAfterThem) {
    struct Case {
        const char* arguments;
        ArgumentList expected;
    } cases[] = {
        {"", {nullopt, nullopt}},
        {" \t ", {nullopt, nullopt}},
        {"  PC01  ", {nullopt, "PC01", nullopt}},
        {"PC01 \t PC02\tPC03", {nullopt, "PC01", "PC02", "PC03", nullopt}},
        // Quotation marks have no meaning and are kept.
        {"\"PC 01\"", {nullopt, "\"PC", "01\"", nullopt}},
        // The eleventh word and those after it are not taken apart.
        {"1 2 3 4 5 6 7 8 9 10 11 12",
         {nullopt, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", nullopt}},
    };
    // The input is printed with a failure, so the failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(kal::dump::SplitCommandLine(c.arguments, 10), c.expected) << c.arguments;
}

// The separator after the program name is kept, and a quoted program name with blanks counts as
// one.
TEST(CommandArguments, WhatFollowsTheProgramName) {
    EXPECT_EQ(kal::dump::CommandArguments("KALDump.exe PC01"), " PC01");
    EXPECT_EQ(kal::dump::CommandArguments("KALDump.exe\tPC01"), "\tPC01");
    EXPECT_EQ(kal::dump::CommandArguments("\"C:\\Program Files\\KALDump.exe\" \"PC 01\""),
              " \"PC 01\"");
    EXPECT_EQ(kal::dump::CommandArguments("KALDump.exe"), "");
}

}  // namespace
