/*
 * Checks the management section's exact output on each machine, four blocks in 24 lines holding 15
 * values, together with its error log. Section builds the expected text by filling each line that
 * ends in " = " with the next value. With overwrites values by their 1-based line number, and
 * kFull is the baseline every case changes. AddManagedMachine builds the machine's WMI repository
 * from the shared class definitions and one instance of each class, replaces whole classes on
 * request, and can add fault rules and the steward texts. Export runs the form with this section
 * alone, answering Save As and clicking Command1, and returns the file and the log.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kaldump/engine/form1.h"
#include "kaldump/engine/management_section.h"
#include "kaldump/engine/tests/dump_fixture.h"
#include "views/management/tests/management_mof.h"

namespace {

using kal::dump::Form1;
using kal::dump::SectionWriter;
using kal::dump::testing::Bytes;
namespace fs = std::filesystem;

// The hundreds pick a block: x01 is the block's title and the ids from x12 up are its labels, as
// LabelsComeFromTheStewardComponent relies on.
const std::map<int, std::string> kStewardTexts{{201, "System"},
                                               {212, "Manufacturer"},
                                               {213, "Model"},
                                               {214, "Serial Number"},
                                               {215, "UUID"},
                                               {216, "BIOS Version"},
                                               {301, "OS"},
                                               {312, "Caption"},
                                               {313, "Version"},
                                               {401, "User"},
                                               {412, "Owner"},
                                               {413, "Organization"},
                                               {414, "Computer Name"},
                                               {501, "Owner"},
                                               {512, "Owner String"},
                                               {513, "System Name"},
                                               {514, "System Location"},
                                               {515, "System Primary User Name"},
                                               {516, "System Primary User Phone"}};

// The section's 24 lines with the values given, "\n" between lines.
std::string Section(const std::vector<std::string>& values) {
    // One header, four block titles, fifteen value lines and four blank lines: 1 + 4 + 15 + 4 =
    // 24.
    const char* const lines[] = {"Management Information",
                                 "  System",
                                 "    Model = ",
                                 "    Manufacturer = ",
                                 "    Serial Number = ",
                                 "    UUID = ",
                                 "    BIOS Version = ",
                                 "",
                                 "  OS",
                                 "    Caption = ",
                                 "    Version = ",
                                 "",
                                 "  User",
                                 "    Owner = ",
                                 "    Organization = ",
                                 "    Computer Name = ",
                                 "",
                                 "  Owner",
                                 "    Owner String = ",
                                 "    System Name = ",
                                 "    System Location = ",
                                 "    System Primary User Name = ",
                                 "    System Primary User Phone = ",
                                 ""};
    std::string text;
    std::size_t v = 0;
    for (const char* line : lines) {
        text += line;
        // values.at throws when fewer than 15 values are given, so a short vector fails the test
        // instead of reading past the end.
        if (std::string_view(line).ends_with(" = ")) text += values.at(v++);
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> With(std::vector<std::string> values,
                              const std::map<int, std::string>& items) {
    for (const auto& [line, text] : items) values.at(static_cast<std::size_t>(line - 1)) = text;
    return values;
}

// The section writes the two-line System Location on one line, joined by a blank.
const std::vector<std::string> kFull = With({std::begin(kal::management::testing::kOneOfEachValues),
                                             std::end(kal::management::testing::kOneOfEachValues)},
                                            {{13, "Sales Desk 14"}});

// The instance is left open, so each case appends its own Version and CSDVersion and then the
// closing "};".
const char* const kOs =
    "instance of Win32_OperatingSystem { Name = \"XP\"; Caption = \"Windows XP Professional\"; "
    "Organization = \"Kalcorp Sales\"; ";

// Only the management section runs, so the export file holds exactly its 24 lines.
constexpr SectionWriter kSections[] = {kal::dump::kManagementSection};

class ManagementSectionTest : public kal::dump::testing::DumpFixture {
  protected:
    // The machine of the test, with the management classes: one instance of each but the
    // classes `instances` replaces.
    plat::MachinePtr AddManagedMachine(const std::string& name,
                                       const std::map<std::string, std::string>& instances = {},
                                       const std::string& faults = "", bool stewardTexts = true) {
        // The steward texts are installed first. Passing false leaves the component absent so the
        // labels fall back.
        auto machine = AddMachine(name);
        if (stewardTexts) {
            EXPECT_EQ(plat::testing::InstallResources(machine, "KALSteward", kStewardTexts),
                      win::S_OK);
        }
        std::string mof(kal::management::testing::kManagementClasses);
        std::string one(kal::management::testing::kOneOfEach);
        // Walks kOneOfEach line by line. A last line without a newline is handled by treating the
        // string's end as its end.
        for (std::size_t start = 0, end; start < one.size(); start = end + 1) {
            end = one.find('\n', start);
            if (end == std::string::npos) end = one.size();
            std::string line = one.substr(start, end - start);
            bool replaced = false;
            // The match takes the class name followed by a blank, so a class whose name begins
            // another class's name does not drop that other class's instance.
            for (const auto& entry : instances)
                if (line.starts_with("instance of " + entry.first + " ")) replaced = true;
            if (!replaced) mof += line + "\n";
        }
        // Replacements go after the kept lines. An empty replacement leaves the class with no
        // instance at all.
        for (const auto& entry : instances) mof += entry.second + "\n";
        net_.WriteFile(machine, "wmi/root_cimv2.mof", mof);
        // Fault rules are written into machine.ini after the identity section the machine needs.
        if (!faults.empty())
            net_.WriteFile(machine, "machine.ini", "[identity]\nos = XP\n" + faults);
        return machine;
    }
    // Exports with the Management section alone; the export file and the log ("" for none).
    std::pair<std::string, std::string> Export(const plat::MachinePtr& machine,
                                               const std::string& commandLine = "KALDump.exe") {
        auto desktop = plat::ui::UseScriptedDesktop();
        desktop->Push("save C:\\out.txt");
        desktop->Push("form click Command1");
        {
            // The form lives in its own scope, so it is destroyed before the files are read. After
            // the run the engine's ManagementTitles must be empty again.
            Form1 form(commandLine, kSections);
            form.Load();
            plat::ui::RunMessageLoop();
            EXPECT_TRUE(form.Engine().State().ManagementTitles.empty());
        }
        fs::path log = C(machine, "KALDump.Log");
        // A missing log reads as "", so cases with no failures compare against the empty string.
        return {Bytes(C(machine, "out.txt")), fs::exists(log) ? Bytes(log) : std::string()};
    }
};

// In several instances, values are joined with no separator. A Null in the component block appends
// "<No Value>", so "M" then Null gives "M<No Value>". The general-information lines (12 to 15)
// treat a missing value as empty, so "PC" then "2" gives "PC2". Each break of \r\n, \n or \r
// becomes one blank. An empty or Null CSDVersion leaves Version alone, but a Null Version makes
// the whole line "<No Value>". Class failures are logged with a blank after the message.
TEST_F(ManagementSectionTest, LinesPerMachine) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> instances;
        std::string faults;
        std::map<int, std::string> changed;  // value line n (1 to 15) from kFull
        std::string log;
    } cases[] = {
        {"one instance of each", {}, "", {}, ""},
        {"several instances append without separator, Null as the section's rule",
         {{"DMTF_ComponentID",
           "instance of DMTF_ComponentID { Index = \"1\"; Manufacture = \"M\"; Product = \"A\"; "
           "};\n"
           "instance of DMTF_ComponentID { Index = \"2\"; Manufacture = NULL; Product = \"B\"; "
           "SerialNumber = \"S2\"; };"},
          {"DMTF_GeneralInformation",
           "instance of DMTF_GeneralInformation { Index = \"1\"; SystemName = \"PC\"; };\n"
           "instance of DMTF_GeneralInformation { Index = \"2\"; SystemName = \"2\"; "
           "SystemPrimaryUserPhone = \"123\"; };"}},
         "",
         {{1, "AB"},
          {2, "M<No Value>"},
          {3, "<No Value>S2"},
          {4, "<No Value><No Value>"},
          {12, "PC2"},
          {13, ""},
          {14, ""},
          {15, "123"}},
         ""},
        {"line breaks of every kind become blanks: the section keeps its 24 lines",
         {{"Kalvorn_OwnerString",
           "instance of Kalvorn_OwnerString { Index = \"1\"; OwnerString = "
           "\"Kalcorp\\r\\nSales\\nFloor\\r2\"; };"}},
         "",
         {{11, "Kalcorp Sales Floor 2"}},
         ""},
        {"no service pack: CSDVersion empty",
         {{"Win32_OperatingSystem",
           std::string(kOs) + "Version = \"5.1.2600\"; CSDVersion = \"\"; };"}},
         "",
         {{7, "5.1.2600"}},
         ""},
        {"no service pack: CSDVersion Null",
         {{"Win32_OperatingSystem", std::string(kOs) + "Version = \"5.0.2195\"; };"}},
         "",
         {{7, "5.0.2195"}},
         ""},
        {"Version Null, Product Null",
         {{"Win32_OperatingSystem", std::string(kOs) + "CSDVersion = \"Service Pack 4\"; };"},
          {"DMTF_ComponentID",
           "instance of DMTF_ComponentID { Index = \"1\"; Manufacture = \"KALVORN\"; "
           "SerialNumber = \"K3N41A0217\"; UUID = \"4C4C4544-0048\"; };"}},
         "",
         {{1, "<No Value>"}, {7, "<No Value>"}},
         ""},
        {"classes without instances leave their lines empty",
         {{"DMTF_SystemBIOS", ""}, {"Win32_OperatingSystem", ""}},
         "",
         {{5, ""}, {6, ""}, {7, ""}, {9, ""}},
         ""},
        {"owner-string class missing",
         {},
         "[wmi.missing]\nKalvorn_OwnerString = yes\n",
         {{11, "<No Value>"}},
         "Management Information\r\n    -2147217392 Invalid class \r\n"},
        {"owner-string class that cannot be read",
         {},
         "[wmi.deny]\nKalvorn_OwnerString = read\n",
         {{11, "<No Value>"}},
         "Management Information\r\n    -2147217405 Access denied \r\n"},
        {"a walk that fails after one instance keeps its appends",
         {{"Win32_ComputerSystem",
           "instance of Win32_ComputerSystem { Name = \"A\"; Caption = \"A\"; PrimaryOwnerName = "
           "\"X\"; };\n"
           "instance of Win32_ComputerSystem { Name = \"B\"; Caption = \"B\"; PrimaryOwnerName = "
           "\"Y\"; };"}},
         "[wmi.fail]\nWin32_ComputerSystem = after 1\n",
         {{8, "X"}, {10, "A"}},
         "Management Information (User)\r\n    -2147217407 Generic failure \r\n"},
    };
    // Each case gets its own machine, so the fault rules of one case never reach the next.
    int n = 0;
    for (const auto& c : cases) {
        auto machine = AddManagedMachine("PC" + std::to_string(++n), c.instances, c.faults);
        auto [file, log] = Export(machine);
        EXPECT_EQ(file, Section(With(kFull, c.changed))) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
}

// "GONE" cannot be reached. Every value is the no-value text except the four general-information
// lines, which stay empty. Seven entries are logged: three under OS, two under User, one under
// Owner and one bare.
TEST_F(ManagementSectionTest, AMachineThatCannotBeReached) {
    auto machine = AddManagedMachine("ADMIN");
    auto [file, log] = Export(machine, "KALDump.exe GONE");
    std::vector<std::string> values(15, "<No Value>");
    for (int line : {12, 13, 14, 15}) values[static_cast<std::size_t>(line - 1)] = "";
    EXPECT_EQ(file, Section(values));
    std::string entry =
        "    -2147023174 The remote server machine does not exist or is unavailable\r\n";
    EXPECT_EQ(log, "Management Information (OS)\r\n" + entry + "Management Information (OS)\r\n" +
                       entry + "Management Information (OS)\r\n" + entry +
                       "Management Information (User)\r\n" + entry +
                       "Management Information (User)\r\n" + entry +
                       "Management Information (Owner)\r\n" + entry + "Management Information\r\n" +
                       entry);
}

// Without the steward component, every title and label reads the no-data text while the values are
// still written. In this case nothing is logged.
TEST_F(ManagementSectionTest, LabelsComeFromTheStewardComponent) {
    // A component that fails on the OS title ends the loader there: later titles and every
    // label stay empty, and the section still writes its 24 lines.
    std::map<int, std::string> withoutOsTitle = kStewardTexts;
    withoutOsTitle.erase(301);
    struct Case {
        std::optional<std::map<int, std::string>> texts;
        std::array<const char*, 4> titles;
        const char* label;  // every label
        const char* log;
    } cases[] = {
        {std::nullopt,
         {"Error : No Local Data", "Error : No Local Data", "Error : No Local Data",
          "Error : No Local Data"},
         "Error : No Local Data",
         ""},
        {withoutOsTitle,
         {"System", "", "", ""},
         "",
         "Management Information\r\n    326 Resource with identifier '301' not found\r\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // False keeps the default steward texts off, so each case installs only what it names.
        auto machine = AddManagedMachine("PC" + std::to_string(++n), {}, "", false);
        if (c.texts) {
            ASSERT_EQ(plat::testing::InstallResources(machine, "KALSteward", *c.texts), win::S_OK);
        }
        auto [file, log] = Export(machine);
        std::string expected = "Management Information\r\n";
        std::size_t v = 0;
        std::size_t block = 0;
        // Block sizes 5, 2, 3 and 5 add up to 15, the size of kFull, so v walks every value
        // exactly once.
        for (std::size_t lines : {5u, 2u, 3u, 5u}) {
            expected += std::string("  ") + c.titles[block++] + "\r\n";
            for (std::size_t i = 0; i < lines; ++i)
                expected += std::string("    ") + c.label + " = " + kFull[v++] + "\r\n";
            expected += "\r\n";
        }
        EXPECT_EQ(file, expected);
        EXPECT_EQ(log, c.log);
    }
}

}  // namespace
