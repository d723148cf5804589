// The MOF reader and the repository's loading of a namespace file, and the writer on every
// instance loaded: an instance written back must read back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/wmi/mof.h"
#include "platform/wmi/repository.h"

namespace {

// Builds the path once per process, in a temporary folder named with the process id so that
// parallel fuzz processes never share the file; every input then overwrites this same file.
const plat::fs::path& File() {
    static const plat::fs::path file = [] {
        plat::fs::path dir =
            plat::fs::temp_directory_path() / ("fuzz_mof." + std::to_string(::getpid()));
        plat::fs::create_directories(dir);
        return dir / "root_cimv2.mof";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string name;
    try {
        name = plat::wmi::ParseMof(text, "fuzz.mof").namespacePragma.value_or("root\\cimv2");
    } catch (const plat::LoadError&) {
        return 0;
    }
    // The repository loads from disk, so the accepted text is written first, truncating the
    // previous input's bytes.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << text;
    plat::wmi::NamespacePtr ns;
    try {
        ns = plat::wmi::NamespaceData::Load(File(), name, File().parent_path() / "smbios.bin");
    } catch (const plat::LoadError&) {
        return 0;
    }
    for (const auto& cls : ns->Classes()) {
        for (const auto& inst : ns->OwnInstances(cls->name)) {
            plat::wmi::MofFile back;
            try {
                // Every loaded instance, written under the name "A", must parse again.
                back = plat::wmi::ParseMof(plat::wmi::WriteMofInstance(*inst, "A"), "saved.mof");
            } catch (const plat::LoadError&) {
                std::abort();
            }
            // Rebuilds the instance on its class from the values read back: each one must be
            // accepted by Set, and the result must equal the loaded instance's values.
            plat::wmi::Instance again(cls);
            for (const auto& a : back.instances.at(0).values)
                if (!again.Set(a.property, a.value)) std::abort();
            if (again.Values() != inst->Values()) std::abort();
        }
    }
    return 0;
}
