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

// A new bind and "select * from" the class, as every counter and reader does.
Variant SelectAll(const char* cls) {
    auto svc = plat::wmi::GetObject("winmgmts://./root/cimv2");
    return vb::Invoke(svc, "ExecQuery", DISPATCH_METHOD,
                      {Variant(std::string("select * from ") + cls)});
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
        Variant set = SelectAll("Win32_SystemDriver");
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

// The 25 groups of the standard view: the class each counter enumerates and the class each
// reader queries (null: the group is not counted, or its reader runs no query).
struct Group {
    const char* counted;
    const char* read;
};
constexpr Group kGroups[] = {
    {"DMTF_ComponentID", "DMTF_ComponentID"},
    {"DMTF_DISKS", "DMTF_DISKS"},
    {"DMTF_GeneralInformation", "DMTF_GeneralInformation"},
    {"Win32_Keyboard", "Win32_Keyboard"},
    {"Win32_OperatingSystem", "Win32_OperatingSystem"},
    {"DMTF_PhysicalContainerGlobalTable", "DMTF_PhysicalContainerGlobalTable"},
    {"DMTF_Processor", "DMTF_Processor"},
    {"DMTF_SystemBIOS", "DMTF_SystemBIOS"},
    {"DMTF_SystemCache", "DMTF_SystemCache"},
    {"DMTF_SystemSlot", "DMTF_SystemSlot"},
    {nullptr, nullptr},
    {"Win32_VideoController", "Win32_VideoController"},
    {"DMTF_MemoryDevice", "DMTF_MemoryDevice"},
    {"DMTF_MemoryArrayMappedAddress", "DMTF_MemoryArrayMappedAddress"},
    {"DMTF_MemoryDeviceMappedAddress", "DMTF_MemoryDeviceMappedAddress"},
    {"DMTF_PhysicalMemoryArray", "DMTF_PhysicalMemoryArray"},
    {nullptr, "Win32_NetworkAdapter"},
    {nullptr, nullptr},
    {"DMTF_PointingDevice", "DMTF_PointingDevice"},
    {"DMTF_PortableBattery", "DMTF_PortableBattery"},
    {"DMTF_DynamicStates", "DMTF_DynamicStates"},
    {"Win32_OperatingSystem", "DMTF_SystemMemorySettings"},
    {nullptr, nullptr},
    {"DMTF_ParallelPorts", "DMTF_ParallelPorts"},
    {"DMTF_SerialPorts", "DMTF_SerialPorts"},
};

// Each counted group: a bind, a query and a count; then each read group: a bind, a query, a
// walk and the first instance's properties read, as the counters and readers do.
void StandardViewWalk(benchmark::State& state) {
    Machine();
    plat::com::Apartment apartment;
    // A reader reads the rows of its group by name: here every property of the class.
    std::vector<std::vector<std::string>> rows(std::size(kGroups));
    {
        plat::wmi::SessionPtr session;
        if (FAILED(plat::wmi::Session::Connect(".", "root\\cimv2", session))) {
            state.SkipWithError("the notebook's root\\cimv2 cannot be opened");
            return;
        }
        for (std::size_t g = 0; g < std::size(kGroups); ++g) {
            if (!kGroups[g].read) continue;
            plat::wmi::ClassPtr c;
            if (FAILED(session->GetClass(kGroups[g].read, c))) {
                state.SkipWithError("a group's class is missing");
                return;
            }
            for (const auto& p : c->properties) rows[g].push_back(p.name);
        }
    }
    for (auto _ : state) {
        for (const auto& group : kGroups) {
            if (!group.counted) continue;
            Variant set = SelectAll(group.counted);
            int n = 0;
            plat::wmi::ForEach(set.AsDispatch().Get(), [&](Variant&) { ++n; });
            benchmark::DoNotOptimize(n);
        }
        for (std::size_t g = 0; g < std::size(kGroups); ++g) {
            if (!kGroups[g].read) continue;
            Variant set = SelectAll(kGroups[g].read);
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
