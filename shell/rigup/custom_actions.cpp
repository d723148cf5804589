// The installer's and uninstaller's actions: the service KalSL, ConnectionName, the
// unregistration of the product's COM servers and the deletion of its WMI classes.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hwlib/common/product_key.h"
#include "hwlib/common/reg_value.h"
#include "hwlib/romtables/raw_smbios.h"
#include "platform/com/com.h"
#include "platform/system/creation_flags.h"
#include "platform/system/services.h"
#include "platform/system/system.h"
#include "platform/wmi/wbemcli.h"
#include "shell/rigup/rigup.h"
#include "shell/rigup/service_actions.h"
#include "shell/rigup/uninstall_list.h"

namespace {

using namespace win;
using kal::rigup::UninstallStep;

constexpr char kServiceName[] = "KalSL";
constexpr char kServiceDependencies[] = "RpcSs\0";
constexpr char kLocalSystem[] = "LocalSystem";
constexpr DWORD kTextRoom = 16;
constexpr DWORD kPathRoom = 260;

constexpr const char* kProductClasses[] = {"Kalvorn_StandardInformation", "Kalvorn_OptionDevice",
                                           "Kalvorn_ManageElement", "Kalvorn_Method",
                                           "Kalvorn_DistributeInformation"};

// A value of ProductRegistryKey read into 16 bytes, as text; empty when it cannot be read.
std::string ProductText(const char* valueName) {
    char text[kTextRoom] = {};
    DWORD size = kTextRoom;
    if (kal::common::GetRegText(HKEY_LOCAL_MACHINE, kal::common::kProductRegistryKey, valueName,
                                text, size) != 0)
        return {};
    return text;
}

std::string ProductFolder() {
    char path[kPathRoom] = {};
    DWORD size = kPathRoom - 1;
    if (kal::common::ReadVersionValue(HKEY_LOCAL_MACHINE, nullptr, "PathName", nullptr,
                                      reinterpret_cast<BYTE*>(path), &size) != 0)
        return {};
    return std::string(path, kal::common::TextLength(path, size));
}

// Starts the command and waits for it on the handle its creation gave; both handles closed.
std::int32_t RunAndWait(const std::string& commandLine, DWORD creationFlags) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFO startup{};
    PROCESS_INFORMATION process{};
    if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE,
                       creationFlags | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process))
        return static_cast<std::int32_t>(GetLastError());
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    return 0;
}

void RunStep(UninstallStep step, const kal::rigup::ServerFolders& folders) {
    for (const std::string& command : kal::rigup::UninstallCommands(step, folders))
        RunAndWait(command, CREATE_NEW_CONSOLE);
}

// Both handles of the service manager, closed on every way out.
struct ServiceHandles {
    SC_HANDLE manager = nullptr;
    SC_HANDLE service = nullptr;
    ~ServiceHandles() {
        if (service) CloseServiceHandle(service);
        if (manager) CloseServiceHandle(manager);
    }
};

}  // namespace

std::int32_t UninstInitialize(std::int32_t, std::int32_t, std::int32_t) {
    if (ProductText("SetupType") == "LocalDMI") UninstallService();
    kal::common::DeleteVersionValue(HKEY_LOCAL_MACHINE, "ConnectionName");
    char system[kPathRoom] = {};
    UINT length = GetSystemDirectory(system, kPathRoom);
    kal::rigup::ServerFolders folders{std::string(system, length < kPathRoom ? length : 0),
                                      ProductFolder()};
    RunStep(UninstallStep::WbemProviders, folders);
    RunStep(UninstallStep::Controls, folders);
    if (auto edition = kal::rigup::EditionStep(ProductText("MachineType")))
        RunStep(*edition, folders);
    RunStep(UninstallStep::GridAndLists, folders);
    if (ProductText("SetupType") == "Remote") {
        RunStep(UninstallStep::RemoteControls, folders);
        RunStep(UninstallStep::RemoteDll, folders);
        RunStep(UninstallStep::RemoteQuire, folders);
    }
    RunStep(UninstallStep::Resources, folders);
    return 0;
}

std::int32_t UninstUnInitialize(std::int32_t, std::int32_t, std::int32_t) {
    HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        ComPtr<IWbemLocator> locator;
        ComPtr<IWbemServices> services;
        if (SUCCEEDED(plat::com::CreateInstance(CLSID_WbemLocator, locator)) &&
            SUCCEEDED(locator->ConnectServer("\\\\.\\root\\CIMV2", nullptr, nullptr, nullptr, 0,
                                             nullptr, nullptr, services.GetAddressOf()))) {
            kal::romtables::SetImpersonateBlanket(services.Get());
            for (const char* cls : kProductClasses) services->DeleteClass(cls, 0, nullptr, nullptr);
        }
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return 0;
}

std::int32_t LaunchSync(const char* commandLine) {
    return RunAndWait(commandLine ? commandLine : "", CREATE_NO_WINDOW);
}

std::int32_t SetComputerNameinReg() {
    static constexpr char kThisMachine[] = ".";
    kal::common::WriteVersionValue(HKEY_LOCAL_MACHINE, nullptr, "ConnectionName", REG_SZ,
                                   reinterpret_cast<const BYTE*>(kThisMachine),
                                   sizeof kThisMachine);
    return 0;
}

std::int32_t InstallService(const char* programPath) {
    ServiceHandles h;
    h.manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!h.manager) return static_cast<std::int32_t>(GetLastError());
    // Quoted, so that a path with blanks names one program; a path quoted already stays so.
    std::string binary = programPath ? programPath : "";
    if (!binary.starts_with('"')) binary = "\"" + binary + "\"";
    h.service = CreateService(h.manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              binary.c_str(), nullptr, nullptr, kServiceDependencies, kLocalSystem,
                              nullptr);
    if (!h.service) return static_cast<std::int32_t>(GetLastError());
    if (!StartService(h.service, 0, nullptr)) return static_cast<std::int32_t>(GetLastError());
    return 0;
}

std::int32_t UninstallService() {
    return kal::rigup::StopAndDeleteService(kal::rigup::kStopPollInterval, kal::rigup::kStopPolls);
}

std::int32_t kal::rigup::StopAndDeleteService(std::chrono::milliseconds interval, int polls) {
    ServiceHandles h;
    h.manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!h.manager) return static_cast<std::int32_t>(GetLastError());
    h.service = OpenService(h.manager, kServiceName, SERVICE_ALL_ACCESS);
    if (!h.service) return static_cast<std::int32_t>(GetLastError());
    SERVICE_STATUS status{};
    if (ControlService(h.service, SERVICE_CONTROL_STOP, &status)) {
        for (int poll = 0; status.dwCurrentState == SERVICE_STOP_PENDING; ++poll) {
            // A stop that stays pending past the bound counts as refused.
            if (poll == polls) return 1;
            std::this_thread::sleep_for(interval);
            if (!QueryServiceStatus(h.service, &status)) break;
        }
        if (status.dwCurrentState != SERVICE_STOPPED) return 1;
    }
    if (!DeleteService(h.service)) return static_cast<std::int32_t>(GetLastError());
    return 0;
}
