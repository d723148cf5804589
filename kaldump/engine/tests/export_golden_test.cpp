// The Parts and Software sections of the sample machines, exported as the console starts
// KALDump, against golden files checked by hand. When the sample machines change (their option
// devices, for one), regenerate the golden files from the source folder with
//   KAL_UPDATE_GOLDEN=1 ctest --preset asan -R ExportGoldenTest
// and review the difference before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kaldump/engine/form1.h"
#include "kaldump/engine/parts_section.h"
#include "kaldump/engine/software_section.h"
#include "kaldump/engine/tests/dump_fixture.h"
#include "platform/ui/desktop.h"

namespace {

using kal::dump::testing::Bytes;
using kal::dump::testing::Lines;
namespace fs = std::filesystem;

struct SampleMachine {
    const char* name;
    const char* extrasPath;  // where the sample build installs the option-device provider
    const char* golden;      // the golden files' name, without .txt and .log
    const char* dockPath;    // where it installs the dock library; null: not installed
};
constexpr SampleMachine kSamples[] = {
    {"NB-SALES01", "C:\\WINDOWS\\system32\\wbem\\KALExtras.dll", "nb_sales01_parts_software",
     "C:\\WINDOWS\\system32\\NUVEDOCK.DLL"},
    {"DT-LAB02", "C:\\WINNT\\system32\\wbem\\KALExtras.dll", "dt_lab02_parts_software", nullptr},
};

class ExportGoldenTest : public kal::dump::testing::DumpFixture {
  protected:
    // A copy of a sample machine with the servers the sample build installs on it, exported
    // with `sections` into C:\out.txt.
    plat::MachinePtr Export(const SampleMachine& sample,
                            std::span<const kal::dump::SectionWriter> sections) {
        auto machine = net_.CopyMachine(
            plat::testing::SourcePath(std::string("samples/network/") + sample.name), sample.name);
        net_.UseMachine(sample.name);
        const std::pair<const char*, const char*> servers[] = {
            {"C:\\Program Files\\Kalvorn\\Orvanel\\KALReach.ocx", "libKALReach.so"},
            {"C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL", "libkalresources.so"},
            {sample.extrasPath, "libKALExtras.so"}};
        for (const auto& [path, library] : servers)
            EXPECT_EQ(plat::testing::InstallServer(machine, path, library), win::S_OK) << path;
        if (sample.dockPath) {
            EXPECT_EQ(plat::testing::InstallServer(machine, sample.dockPath, "libNUVEDOCK.so", false),
                      win::S_OK);
        }
        auto desktop = plat::ui::UseScriptedDesktop();
        desktop->Push("save C:\\out.txt");
        desktop->Push("form click Command1");
        {
            kal::dump::Form1 form("KALDump.exe", sections);
            form.Load();
            plat::ui::RunMessageLoop();
        }
        plat::ui::SetDesktop(nullptr);
        return machine;
    }
};

// Compares `text` with a golden file, or writes it there when regenerating (no text: the
// golden file is removed).
void ExpectGolden(const std::optional<std::string>& text, const std::string& file) {
    const fs::path golden = plat::testing::SourcePath("kaldump/engine/tests/golden/" + file);
    if (std::getenv("KAL_UPDATE_GOLDEN")) {
        if (text)
            std::ofstream(golden, std::ios::binary) << *text;
        else
            fs::remove(golden);
        return;
    }
    if (!text) {
        EXPECT_FALSE(fs::exists(golden)) << file;
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << file;
    EXPECT_EQ(*text, Bytes(golden)) << file;
}

TEST_F(ExportGoldenTest, SampleMachinesGiveTheirGoldenSections) {
    const kal::dump::SectionWriter sections[] = {kal::dump::kPartsSection,
                                                 kal::dump::kSoftwareSection};
    for (const SampleMachine& sample : kSamples) {
        auto machine = Export(sample, sections);
        ExpectGolden(Bytes(C(machine, "out.txt")), std::string(sample.golden) + ".txt");
        const fs::path log = C(machine, "KALDump.Log");
        ExpectGolden(fs::exists(log) ? std::optional(Bytes(log)) : std::nullopt,
                     std::string(sample.golden) + ".log");
    }
}

// The whole run writes its four sections in the order Management, Parts, Software, Standard
// Information.
TEST_F(ExportGoldenTest, RunWritesTheFourSectionsInOrder) {
    auto machine = Export(kSamples[0], kal::dump::ExportSections());
    const std::vector<std::string> sections{"Management Information", "Parts Information",
                                            "Software Information", "Standard Information"};
    std::vector<std::string> titles;
    for (const std::string& line : Lines(Bytes(C(machine, "out.txt"))))
        if (std::find(sections.begin(), sections.end(), line) != sections.end())
            titles.push_back(line);
    EXPECT_EQ(titles, sections);
}

}  // namespace
