// A view's start on a copy of the sample notebook: the standard-information view created on a
// page, which reads its tree's texts from the resource component and walks WMI.
#include <benchmark/benchmark.h>

#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"

namespace {

using namespace win;

// Built once per call of StandardViewStart, outside the timed loop; members start in declaration
// order, so the network and apartment exist before the desktop is taken.
struct Notebook {
    plat::testing::ScratchNetwork net;
    plat::com::Apartment apartment;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop = plat::ui::UseScriptedDesktop();
    bool ready = false;

    Notebook() {
        net.CopyNetwork(plat::testing::SourcePath("samples/network"));
        auto machine = net.UseMachine("NB-SALES01");
        using plat::testing::InstallServer;
        // The && chain stops at the first server that fails, leaving the rest uninstalled and
        // ready false.
        ready = InstallServer(machine, "C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL",
                              "libkalresources.so") == S_OK &&
                InstallServer(machine, "C:\\Program Files\\Kalvorn\\Orvanel\\KALReach.ocx",
                              "libKALReach.so") == S_OK &&
                InstallServer(machine, "C:\\Program Files\\Kalvorn\\Orvanel\\KALBasics.ocx",
                              "libKALBasics.so") == S_OK;
    }
    // Clears the desktop before the members are destroyed in reverse order: desktop pointer,
    // apartment, then network.
    ~Notebook() { plat::ui::SetDesktop(nullptr); }
};

void StandardViewStart(benchmark::State& state) {
    Notebook notebook;
    if (!notebook.ready) {
        state.SkipWithError("the view's servers could not be installed");
        return;
    }
    for (auto _ : state) {
        // A fresh page each iteration; it is destroyed at the end of the iteration, so the view's
        // teardown is timed along with its creation.
        plat::ui::ControlHost page;
        auto& view = page.Create("KALStdCtl1", "KALBasics.KALStdCtl");
        if (FAILED(view.Result())) state.SkipWithError("the view was not created");
    }
}
BENCHMARK(StandardViewStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
