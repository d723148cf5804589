// WMI as the views use it, on a copy of the sample notebook: binding a moniker, a query of 50
// instances with every property read, and the standard view's walk of its 25 groups.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/com/com.h"
#include "platform/machine/machine.h"
#include "platform/wmi/scripting.h"
#include "platform/wmi/service.h"

namespace {

namespace fs = std::filesystem;
using namespace win;

// The notebook, with 46 more system drivers so that Win32_SystemDriver has 50 instances.
struct Notebook {
    fs::path root;
    Notebook() {
        root = fs::temp_directory_path() / ("kalbench-" + std::to_string(::getpid()));
        fs::path net = fs::path(KAL_SOURCE_DIR) / "samples/network";
        fs::create_directories(root);
        for (const char* m : {"NB-SALES01", "DT-LAB02", "ADMIN-CON"})
            fs::copy(net / m, root / m, fs::copy_options::recursive);
        std::ofstream mof(root / "NB-SALES01/wmi/root_cimv2.mof", std::ios::app);
        for (int i = 0; i < 46; ++i)
            mof << "instance of Win32_SystemDriver { Name = \"Drv" << i
                << "\"; Description = \"Driver " << i << "\"; DisplayName = \"Driver " << i
                << "\"; PathName = \"C:\\\\WINDOWS\\\\system32\\\\drivers\\\\drv" << i
                << ".sys\"; State = \"Running\"; StartMode = \"Manual\"; };\n";
        plat::SetLocalMachine(root / "NB-SALES01");
    }
    ~Notebook() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Notebook& Machine() {
    static Notebook nb;
    return nb;
}

void BindMoniker(benchmark::State& state) {
    Machine();
    plat::com::Apartment apartment;
    for (auto _ : state) benchmark::DoNotOptimize(plat::wmi::GetObject("winmgmts://./root/cimv2"));
}
BENCHMARK(BindMoniker);

void SelectFiftyReadEveryProperty(benchmark::State& state) {
    Machine();
    plat::com::Apartment apartment;
    const char* props[] = {"Name", "Description", "DisplayName", "PathName", "State", "StartMode"};
    for (auto _ : state) {
        auto svc = plat::wmi::GetObject("winmgmts://./root/cimv2");
        Variant set = vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                                 {Variant("select * from Win32_SystemDriver")});
        int n = 0;
        plat::wmi::ForEach(set.AsDispatch().Get(), [&](Variant& item) {
            for (const char* p : props)
                benchmark::DoNotOptimize(vb::Invoke(item.AsDispatch(), p, DISPATCH_PROPERTYGET));
            ++n;
        });
        if (n != 50) state.SkipWithError("not 50 instances");
    }
}
BENCHMARK(SelectFiftyReadEveryProperty);

// Each counted group: a bind, a query and a count; then each read group: a bind, a query, a
// walk and the first instance's properties read, as the counters and readers do.
void StandardViewWalk(benchmark::State& state) {
    Machine();
    plat::com::Apartment apartment;
    const char* counted[] = {"DMTF_ComponentID",
                             "DMTF_DISKS",
                             "DMTF_GeneralInformation",
                             "Win32_Keyboard",
                             "Win32_OperatingSystem",
                             "DMTF_PhysicalContainerGlobalTable",
                             "DMTF_Processor",
                             "DMTF_SystemBIOS",
                             "DMTF_SystemCache",
                             "DMTF_SystemSlot",
                             "Win32_VideoController",
                             "DMTF_MemoryDevice",
                             "DMTF_MemoryArrayMappedAddress",
                             "DMTF_MemoryDeviceMappedAddress",
                             "DMTF_PhysicalMemoryArray",
                             "DMTF_PointingDevice",
                             "DMTF_PortableBattery",
                             "DMTF_DynamicStates",
                             "Win32_OperatingSystem",
                             "DMTF_ParallelPorts",
                             "DMTF_SerialPorts"};
    const char* read[] = {"DMTF_ComponentID",
                          "DMTF_DISKS",
                          "DMTF_GeneralInformation",
                          "Win32_Keyboard",
                          "Win32_OperatingSystem",
                          "DMTF_PhysicalContainerGlobalTable",
                          "DMTF_Processor",
                          "DMTF_SystemBIOS",
                          "DMTF_SystemCache",
                          "DMTF_SystemSlot",
                          "Win32_VideoController",
                          "DMTF_MemoryDevice",
                          "DMTF_MemoryArrayMappedAddress",
                          "DMTF_MemoryDeviceMappedAddress",
                          "DMTF_PhysicalMemoryArray",
                          "Win32_NetworkAdapter",
                          "DMTF_PointingDevice",
                          "DMTF_PortableBattery",
                          "DMTF_DynamicStates",
                          "DMTF_SystemMemorySettings",
                          "DMTF_ParallelPorts",
                          "DMTF_SerialPorts"};
    // A reader reads the rows of its group by name: here every property of the class.
    std::vector<std::vector<std::string>> rows;
    {
        plat::wmi::SessionPtr session;
        plat::wmi::Session::Connect(".", "root\\cimv2", session);
        for (const char* cls : read) {
            plat::wmi::ClassPtr c;
            session->GetClass(cls, c);
            rows.emplace_back();
            for (const auto& p : c->properties) rows.back().push_back(p.name);
        }
    }
    for (auto _ : state) {
        for (const char* cls : counted) {
            auto svc = plat::wmi::GetObject("winmgmts://./root/cimv2");
            Variant set = vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                                     {Variant(std::string("select * from ") + cls)});
            int n = 0;
            plat::wmi::ForEach(set.AsDispatch().Get(), [&](Variant&) { ++n; });
            benchmark::DoNotOptimize(n);
        }
        for (std::size_t g = 0; g < std::size(read); ++g) {
            const char* cls = read[g];
            auto svc = plat::wmi::GetObject("winmgmts://./root/cimv2");
            Variant set = vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                                     {Variant(std::string("select * from ") + cls)});
            bool first = true;
            plat::wmi::ForEach(set.AsDispatch().Get(), [&](Variant& item) {
                if (!first) return;
                first = false;
                for (const auto& p : rows[g])
                    benchmark::DoNotOptimize(
                        vb::Invoke(item.AsDispatch(), p, DISPATCH_PROPERTYGET));
            });
        }
    }
}
BENCHMARK(StandardViewWalk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
