// Machines for the Parts and Software sections: the sample notebook's classes, with its option
// devices declared as plain classes so that a test gives their instances directly, the texts of
// KALDump and of the components the two sections read, and the sections run on their own
// through the export engine.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kaldump/engine/export_engine.h"
#include "kaldump/engine/parts_section.h"
#include "kaldump/engine/software_section.h"
#include "kaldump/engine/tests/dump_fixture.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"

namespace kal::dump::testing {

inline std::string SampleMof() {
    return Bytes(plat::testing::SourcePath("samples/network/NB-SALES01/wmi/root_cimv2.mof"));
}

// The sample's classes without its instances; the option devices without their provider.
inline std::string SectionClasses() {
    const std::string mof = SampleMof();
    std::string classes = mof.substr(0, mof.find("// ---- the option devices"));
    const auto devices = mof.find("[dynamic, provider(\"KALExtras\")]");
    std::string options = mof.substr(devices, mof.find("// ---- NB-SALES01") - devices);
    const std::string provider = "[dynamic, provider(\"KALExtras\")]";
    for (std::size_t at; (at = options.find(provider)) != std::string::npos;)
        options.erase(at, provider.size());
    return classes + options;
}

// The lines of the block titled `title` (without the title), up to the next title.
inline std::vector<std::string> Block(const std::string& text, const std::string& title) {
    std::vector<std::string> block;
    bool in = false;
    for (const std::string& line : Lines(text)) {
        const bool isTitle = !line.empty() && !line.starts_with("    ");
        if (isTitle) {
            if (in) break;
            in = line == "  " + title;
            continue;
        }
        if (in) block.push_back(line);
    }
    return block;
}

class SectionsFixture : public DumpFixture {
  protected:
    // A new machine with the classes, the instances given and the machine.ini lines given;
    // `pieces` and `shims` replace the texts of KALPieces and KALShims.
    plat::MachinePtr AddMachine(
        const std::string& instances, const std::string& ini = "",
        const std::map<int, std::string>& pieces = plat::testing::SampleResourceTexts("KALPieces"),
        const std::map<int, std::string>& shims = plat::testing::SampleResourceTexts("KALShims")) {
        machine_ = DumpFixture::AddMachine("PC" + std::to_string(++machines_));
        engine_ = {};
        net_.WriteFile(machine_, "machine.ini", "[identity]\nos = XP\n" + ini);
        net_.WriteFile(machine_, "wmi/root_cimv2.mof", SectionClasses() + instances);
        const std::pair<const char*, std::map<int, std::string>> components[] = {
            {"KALPieces", pieces},
            {"KALPrograms", plat::testing::SampleResourceTexts("KALPrograms")},
            {"KALShims", shims}};
        for (const auto& [component, texts] : components)
            EXPECT_EQ(plat::testing::InstallResources(machine_, component, texts), win::S_OK);
        return machine_;
    }

    std::string Export(const SectionWriter& section) {
        return ExportSection(
            net_, machine_, engine_, section.place, [&] { section.load(engine_); },
            [&] { section.write(engine_); });
    }
    std::vector<LogEntry> Log() const { return ReadLog(machine_); }

    plat::MachinePtr machine_;
    int machines_ = 0;
    ExportEngine engine_;
};

}  // namespace kal::dump::testing
