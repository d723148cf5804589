// A machine for the Standard Information section: the WMI classes of the sample notebook with
// the instances a test gives, the KALDump texts and the standard view's texts (the sample's, or
// others), and the section run on its own through the export engine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kaldump/engine/export_engine.h"
#include "kaldump/engine/tests/dump_fixture.h"
#include "kaldump/standard/standard_section.h"
#include "kaldump/standard/standard_tables.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"

namespace kal::dump::testing {

inline const std::filesystem::path& SampleMachine() {
    static const auto path = plat::testing::SourcePath("samples/network/NB-SALES01");
    return path;
}

// The sample's texts of one resource component.
inline std::map<int, std::string> SampleTexts(const std::string& component) {
    return plat::testing::SampleResourceTexts(component);
}

// The sample notebook's class declarations, without its instances and providers.
inline std::string SampleClasses() {
    const std::string mof = Bytes(SampleMachine() / "wmi/root_cimv2.mof");
    return mof.substr(0, mof.find("// ---- the option devices"));
}

// The values of a block's value lines in order, the separators given as "|".
inline std::vector<std::string> BlockValues(const std::string& exportText,
                                            const std::string& displayName) {
    std::vector<std::string> values;
    bool inBlock = false;
    for (const std::string& line : Lines(exportText)) {
        if (line.starts_with("  DMTF|")) {
            if (inBlock) break;
            inBlock = line == "  " + displayName;
            continue;
        }
        if (!inBlock) continue;
        const auto equals = line.find(" = ");
        values.push_back(equals == std::string::npos ? "|" : line.substr(equals + 3));
    }
    return values;
}

class StandardFixture : public ::testing::Test {
  protected:
    // A new machine with the sample's classes (changed by `classEdit`), the instances given
    // and the machine.ini lines given; `basicsTexts` nullopt leaves KALBasics out.
    plat::MachinePtr AddMachine(
        const std::string& instances, const std::string& ini = "",
        std::optional<std::map<int, std::string>> basicsTexts = SampleTexts("KALBasics"),
        const std::string& classes = SampleClasses()) {
        const std::string name = "PC" + std::to_string(++machines_);
        machine_ = net_.AddMachine(name);
        net_.UseMachine(name);
        engine_ = {};
        if (!ini.empty()) net_.WriteFile(machine_, "machine.ini", "[identity]\nos = XP\n" + ini);
        net_.WriteFile(machine_, "wmi/root_cimv2.mof", classes + instances);
        const std::map<int, std::string> dumpTexts{{101, kNoValue},
                                                   {111, "Management Information"},
                                                   {112, "Parts Information"},
                                                   {113, "Standard Information"},
                                                   {114, "Software Information"},
                                                   {121, "Text Files"},
                                                   {122, "All Files"},
                                                   {201, "Exporting..."},
                                                   {202, "Export finished."}};
        EXPECT_EQ(plat::testing::InstallResources(machine_, "KALDump", dumpTexts), win::S_OK);
        if (basicsTexts) {
            EXPECT_EQ(plat::testing::InstallResources(machine_, "KALBasics", *basicsTexts),
                      win::S_OK);
        }
        return machine_;
    }

    // Runs the section's two steps as the export run does, into an empty C:\out.txt.
    std::string Export() {
        return ExportSection(
            net_, machine_, engine_, kStandardPlace, [&] { LoadStandardTables(engine_, tables_); },
            [&] { WriteStandardSection(engine_, tables_); });
    }

    std::vector<LogEntry> Log() const { return ReadLog(machine_); }
    std::vector<LogEntry> LogOf(const std::string& place) const {
        std::vector<LogEntry> entries;
        for (const auto& entry : Log())
            if (entry.place == place) entries.push_back(entry);
        return entries;
    }

    plat::com::Apartment apartment_;
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr machine_;
    int machines_ = 0;
    ExportEngine engine_;
    StandardTables tables_;
};

}  // namespace kal::dump::testing
