// The installer's and uninstaller's actions: the service KalSL, ConnectionName, the
// unregistration of the product's COM servers and the deletion of its WMI classes.
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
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
#include "shell/common/machine_access.h"
#include "shell/rigup/export_guard.h"
#include "shell/rigup/rigup.h"
#include "shell/rigup/service_actions.h"
#include "shell/rigup/uninstall_list.h"

namespace {

using namespace win;
using kal::rigup::Guarded;
using kal::rigup::RunUninstallStep;
using kal::rigup::UninstallStep;

// The service's name, used both as its key name and as its display name when it is created, and
// looked up by that name when it is stopped and deleted.
constexpr char kServiceName[] = "KalSL";
// A dependency list ends with an empty name: the literal's own terminator after the written one
// gives the two nulls that end the list.
constexpr char kServiceDependencies[] = "RpcSs\0";
constexpr char kLocalSystem[] = "LocalSystem";
constexpr DWORD kTextRoom = 16;
constexpr DWORD kPathRoom = 260;

constexpr const char* kProductClasses[] = {"Kalvorn_StandardInformation", "Kalvorn_OptionDevice",
                                           "Kalvorn_ManageElement", "Kalvorn_Method",
                                           "Kalvorn_DistributeInformation"};

// A value of ProductRegistryKey read into 16 bytes, as text; empty when it cannot be read.
std::string ProductText(const char* valueName) {
    // Sixteen bytes hold a short value such as "LocalDMI" or "Remote"; a longer value fails the
    // read and gives the empty text.
    char text[kTextRoom] = {};
    DWORD size = kTextRoom;
    if (kal::common::GetRegText(HKEY_LOCAL_MACHINE, kal::common::kProductRegistryKey, valueName,
                                text, size) != 0)
        return {};
    // The buffer was zeroed, so the text ends at the first null even when the read fills less than
    // the buffer.
    return text;
}

// The product folder, empty when `PathName` cannot be read or holds a quote.
std::string ProductFolder() {
    std::string folder;
    return kal::shell::ReadProgramFolder(folder) ? folder : std::string();
}

// The program's path as the service's command: quoted, so that a path with blanks names one
// program (a path quoted already stays so); none when it holds another quote, which would end
// the quotes and let the path name another program and its arguments.
std::optional<std::string> ServiceCommand(std::string_view path) {
    // Only a pair of quotes at both ends is removed: "\"C:\\a b.exe\"" becomes C:\a b.exe and is
    // quoted again below, ending where it began.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    // A quote left inside, as in "C:\\P\" /i:x \"C:\\y", would split the command, so the path is
    // refused.
    if (path.find('"') != std::string_view::npos) return std::nullopt;
    return "\"" + std::string(path) + "\"";
}

// Starts the command and waits for it on the handle its creation gave; both handles closed.
std::int32_t RunAndWait(const std::string& commandLine, DWORD creationFlags) {
    // CreateProcess takes a writable command line, so the text is copied with its terminator into
    // a buffer it may change.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFO startup{};
    PROCESS_INFORMATION process{};
    if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE,
                       creationFlags | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process))
        return static_cast<std::int32_t>(GetLastError());
    // The wait has no bound, so a program that never ends holds the caller here.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    // 0 means only that the program ran to its end: its own exit code is not read.
    return 0;
}

// Both handles of the service manager, closed on every way out.
struct ServiceHandles {
    SC_HANDLE manager = nullptr;
    SC_HANDLE service = nullptr;
    ~ServiceHandles() {
        // The service's handle is closed before the manager's it was opened through.
        if (service) CloseServiceHandle(service);
        if (manager) CloseServiceHandle(manager);
    }
};

void UnregisterServers() {
    // Only a LocalDMI set-up has the service; its removal comes first and its result is ignored,
    // so a service that is missing or will not stop does not keep the servers from being
    // unregistered.
    if (ProductText("SetupType") == "LocalDMI") UninstallService();
    // ConnectionName is removed while its key stays, so a later read finds the key but no value.
    kal::common::DeleteVersionValue(HKEY_LOCAL_MACHINE, "ConnectionName");
    char system[kPathRoom] = {};
    // GetSystemDirectory returns 0 on failure and the size it needs when the buffer is too small;
    // in both cases the text is not usable.
    UINT length = GetSystemDirectory(system, kPathRoom);
    // An unusable length gives an empty system folder rather than a read past the copied text.
    kal::rigup::ServerFolders folders{std::string(system, length < kPathRoom ? length : 0),
                                      ProductFolder()};
    // The steps run in a fixed order, each command waited for before the next starts; results are
    // gathered but not checked, so one failure never stops the rest.
    RunUninstallStep(UninstallStep::WbemProviders, folders);
    RunUninstallStep(UninstallStep::Controls, folders);
    // The edition is picked from MachineType; a value with no edition, such as an empty one or one
    // in the wrong case, runs no edition step.
    if (auto edition = kal::rigup::EditionStep(ProductText("MachineType")))
        RunUninstallStep(*edition, folders);
    RunUninstallStep(UninstallStep::GridAndLists, folders);
    // The remote set-up's three extra steps run only for SetupType "Remote", between the grid step
    // and the resources.
    if (ProductText("SetupType") == "Remote") {
        RunUninstallStep(UninstallStep::RemoteControls, folders);
        RunUninstallStep(UninstallStep::RemoteDll, folders);
        RunUninstallStep(UninstallStep::RemoteQuire, folders);
    }
    RunUninstallStep(UninstallStep::Resources, folders);
}

void DeleteProductClasses() {
    // The apartment is made before the COM objects below, so they are released before it ends.
    plat::com::Apartment apartment(COINIT_MULTITHREADED);
    ComPtr<IWbemLocator> locator;
    ComPtr<IWbemServices> services;
    // Any failure to reach the local root\CIMV2 namespace ends the removal quietly, deleting no
    // class.
    if (FAILED(plat::com::CreateInstance(CLSID_WbemLocator, locator)) ||
        FAILED(locator->ConnectServer("\\\\.\\root\\CIMV2", nullptr, nullptr, nullptr, 0, nullptr,
                                      nullptr, services.GetAddressOf())))
        return;
    // The blanket is set on the connection before the class deletions are made through it.
    kal::romtables::SetImpersonateBlanket(services.Get());
    // Each deletion's result is ignored, so a class already gone does not keep the others from
    // being deleted.
    for (const char* cls : kProductClasses) services->DeleteClass(cls, 0, nullptr, nullptr);
}

std::int32_t CreateAndStartService(const char* programPath) {
    // A null path is taken as empty rather than read.
    std::optional<std::string> command = ServiceCommand(programPath ? programPath : "");
    // A refused path returns before the service manager is opened, so nothing is made.
    if (!command) return ERROR_INVALID_NAME;
    ServiceHandles h;
    h.manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!h.manager) return static_cast<std::int32_t>(GetLastError());
    h.service = CreateService(h.manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              command->c_str(), nullptr, nullptr, kServiceDependencies,
                              kLocalSystem, nullptr);
    if (!h.service) return static_cast<std::int32_t>(GetLastError());
    // A start that fails leaves the created service registered, and its error is returned.
    if (!StartService(h.service, 0, nullptr)) return static_cast<std::int32_t>(GetLastError());
    return 0;
}

}  // namespace

std::vector<std::int32_t> kal::rigup::RunUninstallStep(UninstallStep step,
                                                       const ServerFolders& folders) {
    std::vector<std::int32_t> results;
    // One result per command, in the list's order; a command given as none, for a server whose
    // folder is missing, counts as ERROR_PATH_NOT_FOUND and nothing is run for it.
    for (const std::optional<std::string>& command : UninstallCommands(step, folders))
        results.push_back(command ? RunAndWait(*command, CREATE_NEW_CONSOLE)
                                  : ERROR_PATH_NOT_FOUND);
    return results;
}

std::int32_t UninstInitialize(std::int32_t, std::int32_t, std::int32_t) noexcept {
    // Whatever the step results, the export gives 0, and so does a failure raised inside.
    return Guarded(0, [] {
        UnregisterServers();
        return 0;
    });
}

std::int32_t UninstUnInitialize(std::int32_t, std::int32_t, std::int32_t) noexcept {
    return Guarded(0, [] {
        DeleteProductClasses();
        return 0;
    });
}

std::int32_t LaunchSync(const char* commandLine) noexcept {
    return Guarded(ERROR_NOT_ENOUGH_MEMORY,
                   [&] { return RunAndWait(commandLine ? commandLine : "", CREATE_NO_WINDOW); });
}

std::int32_t SetComputerNameinReg() noexcept {
    // The value is this machine's name as a dot, written with its terminator: two bytes for
    // REG_SZ.
    static constexpr char kThisMachine[] = ".";
    return Guarded(0, [] {
        // The write's result is ignored; the export gives 0 either way.
        kal::common::WriteVersionValue(HKEY_LOCAL_MACHINE, nullptr, "ConnectionName", REG_SZ,
                                       reinterpret_cast<const BYTE*>(kThisMachine),
                                       sizeof kThisMachine);
        return 0;
    });
}

std::int32_t InstallService(const char* programPath) noexcept {
    // ERROR_NOT_ENOUGH_MEMORY for a failure raised inside, as the service's own errors come back
    // as platform codes.
    return Guarded(ERROR_NOT_ENOUGH_MEMORY, [&] { return CreateAndStartService(programPath); });
}

std::int32_t UninstallService() noexcept {
    return Guarded(ERROR_NOT_ENOUGH_MEMORY, [] {
        // The default bound: 30 queries one second apart while the stop stays pending, about half
        // a minute.
        return kal::rigup::StopAndDeleteService(kal::rigup::kStopPollInterval,
                                                kal::rigup::kStopPolls);
    });
}

std::int32_t kal::rigup::StopAndDeleteService(std::chrono::milliseconds interval, int polls) {
    ServiceHandles h;
    h.manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!h.manager) return static_cast<std::int32_t>(GetLastError());
    h.service = OpenService(h.manager, kServiceName, SERVICE_ALL_ACCESS);
    if (!h.service) return static_cast<std::int32_t>(GetLastError());
    SERVICE_STATUS status{};
    // When the stop control fails, as for a service already stopped or one refusing the control,
    // the service is deleted without waiting.
    if (ControlService(h.service, SERVICE_CONTROL_STOP, &status)) {
        // With polls 3 the status is queried at most three times; still pending at the fourth
        // check, the function gives 1 and the service stays.
        for (int poll = 0; status.dwCurrentState == SERVICE_STOP_PENDING; ++poll) {
            // A stop that stays pending past the bound counts as refused.
            if (poll == polls) return 1;
            std::this_thread::sleep_for(interval);
            // A query that fails leaves the last status, still pending, so the check below gives
            // 1.
            if (!QueryServiceStatus(h.service, &status)) break;
        }
        // Any state but stopped after the wait, such as running again, counts as refused and the
        // service is not deleted.
        if (status.dwCurrentState != SERVICE_STOPPED) return 1;
    }
    if (!DeleteService(h.service)) return static_cast<std::int32_t>(GetLastError());
    return 0;
}
