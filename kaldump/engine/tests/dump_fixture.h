// A small machine for the exporter: the product key with its ConnectionName, KALReach and the
// KALDump texts installed, the scripted desktop.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/desktop.h"

namespace plat::ui {
inline void PrintTo(const DesktopEvent& event, std::ostream* out) {
    *out << event.kind << ": " << event.text;
}
}  // namespace plat::ui

namespace kal::dump::testing {

inline const std::map<int, std::string> kDumpTexts{
    {101, "<No Value>"},
    {102, "KALDump"},
    {111, "Management Information"},
    {112, "Parts Information"},
    {113, "Standard Information"},
    {114, "Software Information"},
    {121, "Text Files (*.txt)"},
    {122, "All Files (*.*)"},
    {201, "Exporting..."},
    {202, "Export finished."},
    {301, "The output file cannot be created."},
};

inline std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class DumpFixture : public ::testing::Test {
  protected:
    // A machine with the product key (ConnectionName when given), KALReach and, when
    // `texts`, the KALDump component.
    plat::MachinePtr AddMachine(const std::string& name,
                                std::optional<std::string> connectionName = ".",
                                bool texts = true) {
        auto machine = net_.AddMachine(name);
        net_.UseMachine(name);
        if (connectionName)
            net_.ImportRegistry(machine,
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n"
                                "\"ConnectionName\"=\"" +
                                    *connectionName + "\"\n");
        EXPECT_EQ(
            plat::testing::InstallServer(
                machine, "C:\\Program Files\\Kalvorn\\Orvanel\\KALReach.ocx", "libKALReach.so"),
            win::S_OK);
        if (texts) {
            EXPECT_EQ(plat::testing::InstallResources(machine, "KALDump", kDumpTexts), win::S_OK);
        }
        return machine;
    }
    static std::filesystem::path C(const plat::MachinePtr& m, const std::string& relative) {
        return m->Folder() / "drive_c" / relative;
    }
    void TearDown() override { plat::ui::SetDesktop(nullptr); }

    plat::com::Apartment apartment_;
    plat::testing::ScratchNetwork net_;
};

}  // namespace kal::dump::testing
