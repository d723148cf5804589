// The whole export of the sample notebook, its four sections in-process as the run writes them
// (the Save dialog and the window left out), on a copy of the built sample network's notebook.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "kaldump/engine/export_engine.h"
#include "platform/com/com.h"
#include "platform/machine/machine.h"

namespace {

namespace fs = std::filesystem;

struct Notebook {
    fs::path root;
    Notebook() {
        root = fs::temp_directory_path() / ("kalexportbench-" + std::to_string(::getpid()));
        fs::create_directories(root);
        // The installed servers are links to the build's libraries; they stay links.
        fs::copy(fs::path(KAL_NETWORK_DIR) / "NB-SALES01", root / "NB-SALES01",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // A log of an earlier run of the built network is not this benchmark's.
        fs::remove(root / "NB-SALES01/drive_c/KALDump.Log");
        plat::SetLocalMachine(root / "NB-SALES01");
    }
    ~Notebook() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void WholeExport(benchmark::State& state) {
    static Notebook notebook;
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
    const fs::path log = notebook.root / "NB-SALES01/drive_c/KALDump.Log";
    if (fs::exists(log)) state.SkipWithError("a step of the export failed: see the error log");
    state.counters["bytes"] =
        static_cast<double>(fs::file_size(notebook.root / "NB-SALES01/drive_c/NB-SALES01.txt"));
}
BENCHMARK(WholeExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
