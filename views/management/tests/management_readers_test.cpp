/*
 * Tests the item catalogue, VersionText, the four readers against scratch machines whose WMI
 * repository is written as MOF, and the template's handling of ConnectionName. Each reader case
 * builds a machine from kOneOfEach with some classes' instance blocks replaced, makes it the
 * current machine, and runs the readers on ".". It then compares both their results and the values
 * against kFull with the case's changes. Fault sections in machine.ini make a class missing or
 * unreadable, or make a walk fail partway through.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/automation/vb.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "shell/common/access_contract.h"
#include "views/management/management_readers.h"
#include "views/management/tests/management_mof.h"

namespace {

namespace mgmt = kal::management;
using mgmt::ManagementModule;
using mgmt::ManagementValues;
using win::Variant;

// Matches kNoValueEnglish. The readers write it for a Null or unreadable property because the
// tests store it as the module's NoValueText.
constexpr const char* kNoValue = "<Empty>";

// The values an unaltered kOneOfEach machine gives; cases state their expectations as changes from
// it.
const ManagementValues kFull = [] {
    ManagementValues values;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::string(mgmt::testing::kOneOfEachValues[i]);
    return values;
}();

// An operating-system instance still open, without Version and CSDVersion. Each case appends the
// ones it wants, leaving the others Null, and closes the block.
const char* const kOs =
    "instance of Win32_OperatingSystem { Name = \"XP\"; Caption = \"Windows XP Professional\"; "
    "Organization = \"Kalcorp Sales\"; ";

TEST(ManagementItems, CatalogueOrderAndParticulars) {
    int ordinal = 0;
    // Ordinals must run 1 to 15 in array order, because ItemOf indexes the array by ordinal - 1.
    for (const auto& item : mgmt::kManagementItems) EXPECT_EQ(item.ordinal, ++ordinal);
    EXPECT_EQ(mgmt::ItemOf(1).labelId, 213);
    EXPECT_EQ(mgmt::ItemOf(2).property, "Manufacture");
    EXPECT_EQ(mgmt::ItemOf(3).settingValue, "IdentifyingNumber");
    EXPECT_EQ(mgmt::ItemOf(10).settingValue, "ComputerName");
    int fitted = 0;
    // Summing the ordinals of the fitted items checks the fitted set in one number: items 11, 12,
    // 13 and 15 give 51.
    for (const auto& item : mgmt::kManagementItems) fitted += item.fitted ? item.ordinal : 0;
    EXPECT_EQ(fitted, 11 + 12 + 13 + 15);
}

TEST(ManagementItems, VersionText) {
    struct Case {
        std::optional<Variant> version;
        std::optional<Variant> csd;
        const char* expected;
        // Whether VersionText must call the CSDVersion callback; it must not when Version is Null
        // or missing.
        bool csdRead;
    } cases[] = {
        {Variant("5.1.2600"), Variant("Service Pack 1"), "5.1.2600 Service Pack 1", true},
        {Variant("5.1.2600"), Variant(""), "5.1.2600", true},
        {Variant("5.1.2600"), Variant::Null(), "5.1.2600", true},
        {Variant("5.1.2600"), std::nullopt, "5.1.2600", true},  // unreadable counts as Null
        {Variant(win::LONG{5}), Variant(" "), "5  ", true},
        {Variant::Null(), Variant("Service Pack 1"), kNoValue, false},
        {std::nullopt, Variant("Service Pack 1"), kNoValue, false},
    };
    // A LONG Version goes through CStr as "5", and a CSDVersion of one blank is not empty, so it
    // is kept: "5" + " " + " " gives "5  ".
    for (const auto& c : cases) {
        bool read = false;
        EXPECT_EQ(mgmt::VersionText(
                      c.version,
                      [&] {
                          read = true;
                          return c.csd;
                      },
                      kNoValue),
                  c.expected);
        EXPECT_EQ(read, c.csdRead) << c.expected;
    }
}

class ManagementReaders : public ::testing::Test {
  protected:
    // A machine with the management classes, one instance of each but those `instances`
    // replaces (a class name and its instance blocks, empty for none), and machine.ini faults.
    plat::MachinePtr AddMachine(const std::string& name,
                                const std::map<std::string, std::string>& instances = {},
                                const std::string& faults = "") {
        // The prefix check includes the trailing blank, so a replaced class drops only its own
        // line from kOneOfEach. An empty replacement therefore leaves that class with no
        // instances.
        auto machine = net_.AddMachine(name);
        std::string mof(mgmt::testing::kManagementClasses);
        std::string one(mgmt::testing::kOneOfEach);
        std::size_t start = 0;
        while (start < one.size()) {
            // The last line of kOneOfEach may have no newline; it is then taken up to the end of
            // the string.
            std::size_t end = one.find('\n', start);
            if (end == std::string::npos) end = one.size();
            std::string line = one.substr(start, end - start);
            start = end + 1;
            bool replaced = false;
            for (const auto& [cls, text] : instances)
                if (line.rfind("instance of " + cls + " ", 0) == 0) replaced = true;
            if (!replaced) mof += line + "\n";
        }
        for (const auto& [cls, text] : instances) mof += text + "\n";
        net_.WriteFile(machine, "wmi/root_cimv2.mof", mof);
        // machine.ini is written only when faults are given, with its identity section ahead of
        // the fault sections.
        if (!faults.empty())
            net_.WriteFile(machine, "machine.ini", "[identity]\nos = XP\n" + faults);
        return machine;
    }
    // The four readers on `machineName` after `before` was stored; their results.
    std::array<bool, 4> Read(const std::string& machineName, const ManagementValues& before = {}) {
        // The fixture module is shared across calls, so Read sets all three each time. Because the
        // readers run without ReadManagementItems, `before` stays wherever nothing is written.
        module_.templateState.machineName = machineName;
        module_.noValueText = kNoValue;
        module_.values = before;
        // Braced initialization evaluates left to right, so the readers run in the same order as
        // in ReadManagementItems, and the user reader writes item 9 after the OS reader.
        return {mgmt::ReadSystemItems(module_), mgmt::ReadOsItems(module_),
                mgmt::ReadUserItems(module_), mgmt::ReadOwnerItems(module_)};
    }
    static ManagementValues With(ManagementValues values, const std::map<int, std::string>& items) {
        for (const auto& [item, text] : items) values[static_cast<std::size_t>(item - 1)] = text;
        return values;
    }

    // Declared first, the apartment is built before the network and the module and is torn down
    // after them.
    plat::com::Apartment apartment_;
    plat::testing::ScratchNetwork net_;
    ManagementModule module_;
};

TEST_F(ManagementReaders, ValuesAndResultsPerMachine) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> instances;
        std::string faults;
        std::map<int, std::string> changed;  // from kFull
        // One result per reader, in the order System, OS, User, Owner.
        std::array<bool, 4> results;
    } cases[] = {
        {"one instance of each", {}, "", {}, {true, true, true, true}},
        {"the last of several instances wins, Null included",
         {{"DMTF_ComponentID",
           "instance of DMTF_ComponentID { Index = \"1\"; Manufacture = \"A\"; Product = \"A1\"; "
           "SerialNumber = \"SA\"; UUID = \"UA\"; };\n"
           "instance of DMTF_ComponentID { Index = \"2\"; Manufacture = \"B\"; Product = NULL; "
           "SerialNumber = \"SB\"; UUID = \"UB\"; };"}},
         "",
         {{1, kNoValue}, {2, "B"}, {3, "SB"}, {4, "UB"}},
         {true, true, true, true}},
        {"no service pack: CSDVersion empty",
         {{"Win32_OperatingSystem",
           std::string(kOs) + "Version = \"5.1.2600\"; CSDVersion = \"\"; };"}},
         "",
         {{7, "5.1.2600"}},
         {true, true, true, true}},
        {"no service pack: CSDVersion Null",
         {{"Win32_OperatingSystem", std::string(kOs) + "Version = \"5.0.2195\"; };"}},
         "",
         {{7, "5.0.2195"}},
         {true, true, true, true}},
        {"Version Null",
         {{"Win32_OperatingSystem", std::string(kOs) + "CSDVersion = \"Service Pack 4\"; };"}},
         "",
         {{7, kNoValue}},
         {true, true, true, true}},
        {"Null general information",
         {{"DMTF_GeneralInformation",
           "instance of DMTF_GeneralInformation { Index = \"1\"; SystemName = \"PC\"; };"}},
         "",
         {{12, "PC"}, {13, kNoValue}, {14, kNoValue}, {15, kNoValue}},
         {true, true, true, true}},
        {"a class without instances keeps the earlier text",
         {{"DMTF_SystemBIOS", ""}},
         "",
         {{5, ""}},
         {true, true, true, true}},
        {"owner-string class missing",
         {},
         "[wmi.missing]\nKalvorn_OwnerString = yes\n",
         {{11, kNoValue}},
         {true, true, true, false}},
        {"owner-string class that cannot be read",
         {},
         "[wmi.deny]\nKalvorn_OwnerString = read\n",
         {{11, kNoValue}},
         {true, true, true, false}},
        {"computer system missing, operating system read",
         {},
         "[wmi.missing]\nWin32_ComputerSystem = yes\n",
         {{8, kNoValue}, {10, kNoValue}},
         {true, true, false, true}},
        {"a walk that fails after one instance keeps what it read",
         {{"DMTF_ComponentID",
           "instance of DMTF_ComponentID { Index = \"1\"; Manufacture = \"A\"; Product = \"A1\"; "
           "SerialNumber = \"SA\"; UUID = \"UA\"; };\n"
           "instance of DMTF_ComponentID { Index = \"2\"; Manufacture = \"B\"; Product = \"B1\"; "
           "SerialNumber = \"SB\"; UUID = \"UB\"; };"}},
         "[wmi.fail]\nDMTF_ComponentID = after 1\n",
         {{1, "A1"}, {2, "A"}, {3, "SA"}, {4, "UA"}},
         {false, true, true, true}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own machine, PC1, PC2 and so on, so no case sees another's
        // repository.
        std::string name = "PC" + std::to_string(++n);
        AddMachine(name, c.instances, c.faults);
        net_.UseMachine(name);
        EXPECT_EQ(Read("."), c.results) << c.name;
        // Read starts from empty values, so a change to "" means the item was never written. In
        // the no-instance BIOS case, item 5 stays empty while its reader still succeeds.
        EXPECT_EQ(module_.values, With(kFull, c.changed)) << c.name;
    }
}

TEST_F(ManagementReaders, AnotherMachineByNameAndOneThatCannotBeReached) {
    AddMachine("ADMIN", {{"DMTF_ComponentID", ""}});
    AddMachine("NB-01");
    net_.UseMachine("ADMIN");
    // ADMIN has no component-id instance, so getting kFull from NB-01 shows that the readers query
    // the named machine, not the current one.
    EXPECT_EQ(Read("NB-01"), (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(module_.values, kFull);

    ManagementValues before;
    before.fill("earlier");
    // Every walk on an unreachable machine fails at its start. Each query's body then runs once
    // without an instance, all fifteen items are overwritten with NoValueText, and every reader
    // fails.
    EXPECT_EQ(Read("GONE", before), (std::array<bool, 4>{false, false, false, false}));
    ManagementValues none;
    none.fill(kNoValue);
    EXPECT_EQ(module_.values, none);
}

TEST_F(ManagementReaders, EachStartShowsOnlyWhatThisMachineGave) {
    AddMachine("NB-01");
    AddMachine("NB-02", {{"DMTF_ComponentID", ""}, {"Kalvorn_OwnerString", ""}},
               "[wmi.missing]\nDMTF_SystemBIOS = yes\n");
    net_.UseMachine("NB-01");
    module_.noValueText = kNoValue;
    module_.templateState.machineName = "NB-01";
    EXPECT_EQ(mgmt::ReadManagementItems(module_), 0);
    EXPECT_EQ(module_.values, kFull);
    // NB-02 has no component id and no owner string: nothing of NB-01 may stay.
    module_.templateState.machineName = "NB-02";
    // Only the missing BIOS class fails a reader (the system reader); classes without instances
    // are no failure. Since the values were emptied first, items 1 to 4 and 11 become "" rather
    // than NB-01's text, and item 5 gets NoValueText from the instance-less pass.
    EXPECT_EQ(mgmt::ReadManagementItems(module_), 1);
    EXPECT_EQ(module_.values,
              With(kFull, {{1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, kNoValue}, {11, ""}}));
}

TEST_F(ManagementReaders, ZelSummaryReadsTheGeneralInformationOnly) {
    AddMachine("PC", {}, "[wmi.missing]\nKalvorn_OwnerString = yes\n");
    net_.UseMachine("PC");
    module_.templateState.machineName = ".";
    module_.noValueText = kNoValue;
    module_.values[10] = "kept";
    // Only the general-information query runs, so the missing owner-string class causes no
    // failure. Item 11 keeps "kept", and the items not read keep the module's empty strings.
    EXPECT_TRUE(mgmt::ReadOwnerItems(module_, mgmt::OwnerQueries::kGeneralInformationOnly));
    EXPECT_EQ(module_.values, With(kFull, {{1, ""},
                                           {2, ""},
                                           {3, ""},
                                           {4, ""},
                                           {5, ""},
                                           {6, ""},
                                           {7, ""},
                                           {8, ""},
                                           {9, ""},
                                           {10, ""},
                                           {11, "kept"}}));
    EXPECT_EQ(mgmt::ReadManagementItems(module_, mgmt::OwnerQueries::kGeneralInformationOnly), 0);
    // ReadManagementItems empties every value first, so item 11 ends empty although it is not
    // read.
    EXPECT_EQ(module_.values[10], "");
}

TEST_F(ManagementReaders, ConnectionNameSetsTheRegistryMachineName) {
    auto pc = net_.AddMachine("PC");
    net_.UseMachine("PC");
    ASSERT_EQ(plat::testing::InstallServer(pc, "C:\\Program Files\\Kalvorn\\Orvanel\\KALReach.ocx",
                                           "libKALReach.so"),
              win::S_OK);
    plat::ui::HostedControl reach("NetInfo1", {}, kal::reach::kReachProgId);
    struct Case {
        std::optional<std::string> connectionName;
        bool found;
        const char* machineName;
        const char* registryMachineName;
    } cases[] = {
        {".", true, ".", ""},
        {"NB-01", true, "NB-01", "NB-01"},
        {". ", true, ". ", ". "},  // only "." exactly is this machine
        {std::nullopt, false, "", ""},
    };
    for (const auto& c : cases) {
        // Deleting the product key first removes the previous case's ConnectionName, so the
        // nullopt case really has none.
        net_.ImportRegistry(
            pc,
            "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel]\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n" +
                (c.connectionName ? "\"ConnectionName\"=\"" + *c.connectionName + "\"\n"
                                  : std::string()));
        ManagementModule module;
        // Starting from "earlier" shows that the name is overwritten in every case, even when no
        // ConnectionName is found.
        module.registryMachineName = "earlier";
        mgmt::ManagementTemplate view(module);
        EXPECT_EQ(view.ReadConnectionName(&reach), c.found);
        EXPECT_EQ(view.MachineName(), c.machineName);
        EXPECT_EQ(module.registryMachineName, c.registryMachineName);
        EXPECT_EQ(view.Component(), "KALSteward");
    }
}

}  // namespace
