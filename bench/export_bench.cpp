// The whole export of the sample notebook, its four sections in-process as the run writes them
// (the Save dialog and the window left out), on a copy of the sample notebook with the servers
// the sample build installs on it. The argument scales the machine: the instances of the classes
// the export walks are there that many times over, so that the cost per added item shows whether
// the export stays linear in the machine's size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kaldump/engine/export_engine.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"

namespace {

namespace fs = std::filesystem;

// The classes scaled and the properties that key them (or that name another's key).
const std::map<std::string, std::set<std::string>>& ScaledClasses() {
    static const std::map<std::string, std::set<std::string>> classes = [] {
        std::map<std::string, std::set<std::string>> c{
            {"Kalvorn_SoftwareInf", {"Name"}},
            {"Kalvorn_DriverInf", {"Name"}},
            {"Win32_NetworkAdapter", {"DeviceID", "Index"}},
            {"Win32_NetworkAdapterConfiguration", {"Index"}},
            {"Win32_POTSModem", {"DeviceID"}},
        };
        for (const char* dmtf :
             {"DMTF_ComponentID", "DMTF_DISKS", "DMTF_GeneralInformation",
              "DMTF_PhysicalContainerGlobalTable", "DMTF_Processor", "DMTF_SystemBIOS",
              "DMTF_SystemCache", "DMTF_SystemSlot", "DMTF_MemoryDevice",
              "DMTF_MemoryArrayMappedAddress", "DMTF_MemoryDeviceMappedAddress",
              "DMTF_PhysicalMemoryArray", "DMTF_PointingDevice", "DMTF_PortableBattery",
              "DMTF_DynamicStates", "DMTF_SystemMemorySettings", "DMTF_ParallelPorts",
              "DMTF_SerialPorts"})
            c.emplace(dmtf, std::set<std::string>{"Index"});
        return c;
    }();
    return classes;
}

// A key of the `copy`th copy: numbers (bare or quoted) move up by `copy` times the class's
// instance count, so that keyed reads of 1..n find every copy; other texts get a suffix.
std::string ScaledValue(const std::string& value, int copy, int perClass) {
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    std::string inner = quoted ? value.substr(1, value.size() - 2) : value;
    if (!inner.empty() && inner.find_first_not_of("0123456789") == std::string::npos) {
        std::string n = std::to_string(std::stol(inner) + static_cast<long>(copy) * perClass);
        return quoted ? "\"" + n + "\"" : n;
    }
    if (!quoted) return value;
    return "\"" + inner + " #" + std::to_string(copy) + "\"";
}

// Appends `factor` - 1 copies of every instance of the scaled classes to the namespace file;
// returns how many instances the scaled classes hold in all.
std::size_t ScaleMachine(const fs::path& mofFile, int factor) {
    std::ifstream in(mofFile, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    struct Block {
        std::string cls;
        std::vector<std::string> lines;
    };
    std::vector<Block> blocks;
    std::map<std::string, int> perClass;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with("instance of ")) continue;
        std::string cls = lines[i].substr(12);
        if (!ScaledClasses().count(cls)) continue;
        Block block{cls, {}};
        for (; i < lines.size() && lines[i] != "};"; ++i) block.lines.push_back(lines[i]);
        block.lines.push_back("};");
        ++perClass[cls];
        blocks.push_back(std::move(block));
    }
    std::ostringstream added;
    for (int copy = 1; copy < factor; ++copy) {
        for (const Block& block : blocks) {
            const auto& keys = ScaledClasses().at(block.cls);
            for (const std::string& line : block.lines) {
                auto eq = line.find(" = ");
                std::string name = eq == std::string::npos ? std::string() : line.substr(4, eq - 4);
                if (!keys.count(name) || !line.ends_with(";")) {
                    added << line << "\n";
                    continue;
                }
                std::string value = line.substr(eq + 3, line.size() - eq - 4);
                added << "    " << name << " = " << ScaledValue(value, copy, perClass[block.cls])
                      << ";\n";
            }
            added << "\n";
        }
    }
    std::ofstream(mofFile, std::ios::binary | std::ios::app) << "\n" << added.str();
    return blocks.size() * static_cast<std::size_t>(factor);
}

struct Notebook {
    plat::testing::ScratchNetwork net;
    plat::MachinePtr machine;
    std::size_t items = 0;
    bool ready = true;
    explicit Notebook(int factor) {
        plat::com::Apartment apartment;
        machine =
            net.CopyMachine(plat::testing::SourcePath("samples/network/NB-SALES01"), "NB-SALES01");
        items = ScaleMachine(machine->Folder() / "wmi/root_cimv2.mof", factor);
        const std::pair<const char*, const char*> servers[] = {
            {"C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL", "libkalresources.so"},
            {"C:\\WINDOWS\\system32\\wbem\\KALExtras.dll", "libKALExtras.so"}};
        for (const auto& [path, library] : servers)
            ready = ready && plat::testing::InstallServer(machine, path, library) == win::S_OK;
    }
};

Notebook& ScaledNotebook(int factor) {
    static std::map<int, std::unique_ptr<Notebook>> made;
    auto& slot = made[factor];
    if (!slot) slot = std::make_unique<Notebook>(factor);
    slot->net.UseMachine("NB-SALES01");
    return *slot;
}

// Kept apart so that an instruction count can be limited to it
// (valgrind --tool=callgrind --toggle-collect=*RunExport*).
[[gnu::noinline]] bool RunExport() {
    kal::dump::ExportEngine engine;
    engine.State().MachineName = ".";
    engine.State().OutputPath = "C:\\NB-SALES01.txt";
    engine.LoadExportStrings();
    if (engine.CreateOutputFile() != 1) return false;
    for (const kal::dump::SectionWriter& section : kal::dump::ExportSections()) {
        if (section.load) engine.Step(section.place, [&] { section.load(engine); });
        engine.Step(section.place, [&] { section.write(engine); });
    }
    return true;
}

void WholeExport(benchmark::State& state) {
    Notebook& notebook = ScaledNotebook(static_cast<int>(state.range(0)));
    if (!notebook.ready) {
        state.SkipWithError("the servers cannot be installed on the notebook");
        return;
    }
    plat::com::Apartment apartment;
    for (auto _ : state) {
        if (!RunExport()) {
            state.SkipWithError("the export file cannot be created");
            return;
        }
    }
    const fs::path drive = notebook.machine->Folder() / "drive_c";
    if (fs::exists(drive / "KALDump.Log"))
        state.SkipWithError("a step of the export failed: see the error log");
    state.counters["bytes"] = static_cast<double>(fs::file_size(drive / "NB-SALES01.txt"));
    state.counters["items"] = static_cast<double>(notebook.items);
    state.counters["per_item"] = benchmark::Counter(
        static_cast<double>(notebook.items),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(WholeExport)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
