// A small machine for the exporter: the product key with its ConnectionName, KALReach and the
// KALDump texts installed, the scripted desktop.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kaldump/engine/export_engine.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/desktop.h"

namespace plat::ui {
// Lets gtest print desktop events in failure messages; it sits in plat::ui so argument lookup
// finds it.
inline void PrintTo(const DesktopEvent& event, std::ostream* out) {
    *out << event.kind << ": " << event.text;
}
}  // namespace plat::ui

namespace kal::dump::testing {

inline constexpr const char* kNoValue = "<No Value>";

// The texts installed as the KALDump component, by resource id; kNoValue is text 101.
inline const std::map<int, std::string> kDumpTexts{
    {101, kNoValue},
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

// Binary mode keeps each CR LF, and a file that cannot be opened gives an empty text.
inline std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Splits text into lines at CR LF.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last CR LF is dropped: "a\r\nb" gives {"a"} and "" gives none.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

struct LogEntry {
    std::string place;
    std::string error;  // number and description
    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};
inline void PrintTo(const LogEntry& entry, std::ostream* out) {
    *out << entry.place << " / " << entry.error;
}

// The entries of a machine's error log.
inline std::vector<LogEntry> ReadLog(const plat::MachinePtr& machine) {
    const auto lines = Lines(Bytes(machine->Folder() / "drive_c/KALDump.Log"));
    std::vector<LogEntry> entries;
    // The log is read as pairs: a place line, then an error line whose first four characters are
    // skipped; an odd last line is ignored.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
        entries.push_back({lines[i], lines[i + 1].substr(4)});
    return entries;
}

// A section's steps run as the export run runs them, on this machine into an empty
// C:\out.txt; the file's text.
inline std::string ExportSection(plat::testing::ScratchNetwork& net,
                                 const plat::MachinePtr& machine, ExportEngine& engine,
                                 std::string_view place, const std::function<void()>& load,
                                 const std::function<void()>& write) {
    // The output file is emptied first, so the text returned holds only this section.
    net.WriteFile(machine, "drive_c/out.txt", "");
    engine.State().MachineName = ".";
    engine.State().OutputPath = "C:\\out.txt";
    // The state is set before the strings are loaded, and load and write then run as separate
    // steps under the same place, as the export run does.
    engine.LoadExportStrings();
    engine.Step(place, load);
    engine.Step(place, write);
    return Bytes(machine->Folder() / "drive_c/out.txt");
}

// Each test gets its own COM apartment and scratch network; members are destroyed in reverse
// order, so the network goes before the apartment.
class DumpFixture : public ::testing::Test {
  protected:
    // A machine with the product key (ConnectionName when given), KALReach and, when
    // `texts`, the KALDump component.
    plat::MachinePtr AddMachine(const std::string& name,
                                std::optional<std::string> connectionName = ".",
                                bool texts = true) {
        auto machine = net_.AddMachine(name);
        net_.UseMachine(name);
        // With no connection name the product key is not written at all; otherwise ConnectionName
        // is set under the 3.10 key.
        if (connectionName)
            net_.ImportRegistry(machine,
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n"
                                "\"ConnectionName\"=\"" +
                                    *connectionName + "\"\n");
        // EXPECT rather than ASSERT, so a failed install is reported and the machine is still
        // returned.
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
    // The scripted desktop is cleared after each test, so none carries into the next.
    void TearDown() override { plat::ui::SetDesktop(nullptr); }

    plat::com::Apartment apartment_;
    plat::testing::ScratchNetwork net_;
};

}  // namespace kal::dump::testing
