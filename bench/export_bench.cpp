// The whole export of the sample notebook, its four sections in-process as the run writes them
// (the Save dialog and the window left out), on a copy of the sample notebook with the servers
// the sample build installs on it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "kaldump/engine/export_engine.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"

namespace {

namespace fs = std::filesystem;

struct Notebook {
    plat::testing::ScratchNetwork net;
    plat::MachinePtr machine;
    bool ready = true;
    Notebook() {
        plat::com::Apartment apartment;
        machine =
            net.CopyMachine(plat::testing::SourcePath("samples/network/NB-SALES01"), "NB-SALES01");
        net.UseMachine("NB-SALES01");
        const std::pair<const char*, const char*> servers[] = {
            {"C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL", "libkalresources.so"},
            {"C:\\WINDOWS\\system32\\wbem\\KALExtras.dll", "libKALExtras.so"}};
        for (const auto& [path, library] : servers)
            ready = ready && plat::testing::InstallServer(machine, path, library) == win::S_OK;
    }
};

void WholeExport(benchmark::State& state) {
    static Notebook notebook;
    if (!notebook.ready) {
        state.SkipWithError("the servers cannot be installed on the notebook");
        return;
    }
    plat::com::Apartment apartment;
    for (auto _ : state) {
        kal::dump::ExportEngine engine;
        engine.State().MachineName = ".";
        engine.State().OutputPath = "C:\\NB-SALES01.txt";
        engine.LoadExportStrings();
        if (engine.CreateOutputFile() != 1) {
            state.SkipWithError("the export file cannot be created");
            return;
        }
        for (const kal::dump::SectionWriter& section : kal::dump::ExportSections()) {
            if (section.load) engine.Step(section.place, [&] { section.load(engine); });
            engine.Step(section.place, [&] { section.write(engine); });
        }
    }
    const fs::path drive = notebook.machine->Folder() / "drive_c";
    if (fs::exists(drive / "KALDump.Log"))
        state.SkipWithError("a step of the export failed: see the error log");
    state.counters["bytes"] = static_cast<double>(fs::file_size(drive / "NB-SALES01.txt"));
}
BENCHMARK(WholeExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
