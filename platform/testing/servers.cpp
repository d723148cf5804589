/*
 * Puts the project's built libraries on a test machine's drive as symbolic links under Windows
 * paths. InstallServer can also load a library inside that machine's scope and run its
 * DllRegisterServer. InstallResources writes a component's numbered texts as a tab-separated file
 * next to the resources library and then installs that library. SampleResourceTexts reads the same
 * format back from the sample network's folder.
 */
#include "platform/testing/servers.h"

#include <filesystem>
#include <fstream>

#include "platform/com/module.h"
#include "platform/testing/scratch.h"

namespace plat::testing {

win::HRESULT InstallServer(const MachinePtr& machine, std::string_view windowsPath,
                           std::string_view library, bool registerIt) {
    // A Windows path with no place on the machine's drive gives E_INVALIDARG before anything is
    // created.
    auto host = machine->HostPath(windowsPath);
    if (!host) return win::E_INVALIDARG;
    fs::create_directories(host->parent_path());
    std::error_code ec;
    // create_symlink fails if the target exists, so any earlier file is removed first; the error
    // when nothing is there is ignored.
    fs::remove(*host, ec);
    fs::create_symlink(BinPath(library), *host);
    // Cached paths are dropped so LoadLibrary below finds the new link.
    ForgetHostPaths();
    if (!registerIt) return win::S_OK;
    // Registration runs as this machine, so its registry entries land on this machine and not on
    // the process's local machine.
    MachineScope scope(machine);
    std::string path(windowsPath);
    win::HMODULE module = win::LoadLibrary(path.c_str());
    if (!module) return win::HRESULT_FROM_WIN32(win::ERROR_MOD_NOT_FOUND);
    auto reg = reinterpret_cast<win::DllRegisterServerProc>(win::GetProcAddress(module, "DllRegisterServer"));
    // A library without a DllRegisterServer export gives CO_E_ERRORINDLL.
    win::HRESULT hr = reg ? reg() : win::CO_E_ERRORINDLL;
    win::FreeLibrary(module);
    return hr;
}

win::HRESULT InstallResources(const MachinePtr& machine, std::string_view component,
                              const std::map<int, std::string>& texts) {
    std::string body;
    // The map is ordered, so lines come out sorted by number, for example "3\tText\n".
    for (const auto& [number, text] : texts) body += std::to_string(number) + "\t" + text + "\n";
    auto file = machine->HostPath("C:\\Program Files\\Kalvorn\\Resources\\" + std::string(component) + ".txt");
    fs::create_directories(file->parent_path());
    std::ofstream(*file, std::ios::binary) << body;
    ForgetHostPaths();
    return InstallServer(machine, "C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL", "libkalresources.so");
}

std::map<int, std::string> SampleResourceTexts(std::string_view component) {
    std::ifstream in(SourcePath("samples/network/NB-SALES01/drive_c/Program Files/Kalvorn/Resources") /
                     (std::string(component) + ".txt"));
    std::map<int, std::string> texts;
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        // Skips empty lines, comment lines starting with # or ;, and lines without a tab.
        // std::stoi throws if the text before the tab is not a number.
        if (line.empty() || line[0] == '#' || line[0] == ';' || tab == std::string::npos) continue;
        // A number that appears again replaces the earlier text.
        texts[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
    }
    return texts;
}

}  // namespace plat::testing
