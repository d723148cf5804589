/*
 * Emulates the Windows service control manager over each machine's services.ini, where a section
 * holds one service. OpenSCManager hands out a manager handle bound to a machine; CreateService
 * and OpenService turn it into service handles that carry only the machine, the service name and
 * the requested rights. Every later call takes gMutex, loads the file again, changes the IniFile
 * in memory, writes it back atomically and records a journal entry. No service state lives in a
 * handle, so a test that edits the file between calls is seen by the next call.
 */
#include "platform/system/services.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/atomic_file.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"

namespace win {

namespace {

// Looked up through Machine::DataPath, so each machine has its own file.
constexpr char kServicesFile[] = "services.ini";
// The only database name OpenSCManager accepts besides null or an empty string; compared without
// case.
constexpr char kActiveDatabase[] = "ServicesActive";

// One process's reads and writes of a services file do not interleave.
std::mutex gMutex;

// Behind a handle from OpenSCManager; access is stored as requested and only
// SC_MANAGER_CREATE_SERVICE is checked, by CreateService.
struct ManagerObject : plat::KernelObject {
    plat::MachinePtr machine;
    DWORD access = 0;
};

// Behind a handle from CreateService or OpenService; name is the section header, and access is
// tested by OpenFor against the right each call needs.
struct ServiceObject : plat::KernelObject {
    plat::MachinePtr machine;
    std::string name;
    DWORD access = 0;
};

// Maps a word written in services.ini to its Windows number, in both directions.
struct Word {
    std::string_view text;
    DWORD value;
};

// Only these types, start types, error controls and states can be written or read; any other
// number is refused by CreateService.
constexpr Word kTypes[] = {{"own", SERVICE_WIN32_OWN_PROCESS},
                           {"shared", SERVICE_WIN32_SHARE_PROCESS},
                           {"driver", SERVICE_KERNEL_DRIVER}};
constexpr Word kStarts[] = {{"boot", SERVICE_BOOT_START},
                            {"system", SERVICE_SYSTEM_START},
                            {"auto", SERVICE_AUTO_START},
                            {"demand", SERVICE_DEMAND_START},
                            {"disabled", SERVICE_DISABLED}};
constexpr Word kErrorControls[] = {{"ignore", SERVICE_ERROR_IGNORE},
                                   {"normal", SERVICE_ERROR_NORMAL},
                                   {"severe", SERVICE_ERROR_SEVERE},
                                   {"critical", SERVICE_ERROR_CRITICAL}};
constexpr Word kStates[] = {{"stopped", SERVICE_STOPPED},
                            {"start-pending", SERVICE_START_PENDING},
                            {"stop-pending", SERVICE_STOP_PENDING},
                            {"running", SERVICE_RUNNING}};

// Case-insensitive match of a file word; nullopt for a word no entry has.
template <std::size_t N>
std::optional<DWORD> ValueOf(const Word (&words)[N], std::string_view text) {
    for (const Word& w : words)
        if (EqualsNoCase(w.text, text)) return w.value;
    return std::nullopt;
}

// The file word for a Windows number; nullopt for a number no entry has, which CreateService turns
// into ERROR_INVALID_PARAMETER.
template <std::size_t N>
std::optional<std::string_view> TextOf(const Word (&words)[N], DWORD value) {
    for (const Word& w : words)
        if (w.value == value) return w.text;
    return std::nullopt;
}

// The machine's services; nullopt when the file is refused (reported once).
std::optional<plat::IniFile> Load(const plat::Machine& m) {
    try {
        // A load error is reported once per distinct error and mapped by callers to
        // ERROR_DATABASE_DOES_NOT_EXIST.
        return plat::IniFile::Load(m.DataPath(kServicesFile));
    } catch (const plat::LoadError& e) {
        plat::ReportOnce(e);
        return std::nullopt;
    }
}

// Writes the whole file with a header comment in front of the settings; false means nothing usable
// was written and callers report ERROR_ACCESS_DENIED.
bool Save(const plat::Machine& m, const plat::IniFile& ini) {
    return plat::WriteFileAtomically(
        m.DataPath(kServicesFile),
        "; Services of this machine (platform/system/README.md).\n" + ini.Text());
}

// Lets each failing path set the error code and return FALSE in one expression; pointer-returning
// callers pair it with nullptr through the comma operator.
BOOL Fail(LONG code) {
    SetLastError(static_cast<DWORD>(code));
    return FALSE;
}

// Empty when the handle is unknown or holds another kind of object, so a manager handle passed as
// a service handle fails as ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> Object(SC_HANDLE handle) {
    return std::dynamic_pointer_cast<T>(plat::HandleObject(handle));
}

// The state the section holds, as a Windows number (a word it does not know: stopped).
DWORD StateOf(const plat::IniFile& ini, const std::string& name) {
    // A missing state reads as "stopped", and so does an unknown word such as "paused".
    return ValueOf(kStates, ini.Get(name, "state").value_or("stopped")).value_or(SERVICE_STOPPED);
}

// Zeroes every field first, so exit codes, checkpoint and wait hint are always 0; a null status is
// ignored, which ControlService relies on.
void FillStatus(const plat::IniFile& ini, const std::string& name, SERVICE_STATUS* status) {
    if (!status) return;
    *status = SERVICE_STATUS{};
    status->dwServiceType =
        ValueOf(kTypes, ini.Get(name, "type").value_or("own")).value_or(SERVICE_WIN32_OWN_PROCESS);
    status->dwCurrentState = StateOf(ini, name);
    // Only a running service reports that it accepts stop; pending states accept nothing.
    if (status->dwCurrentState == SERVICE_RUNNING) status->dwControlsAccepted = SERVICE_ACCEPT_STOP;
}

// The service behind a handle with its file loaded, the rights checked and the section present.
struct Opened {
    std::shared_ptr<ServiceObject> service;
    plat::IniFile ini;
};

// Runs the checks in order, handle, rights, file, section, and sets the error of the first that
// fails; callers hold gMutex so the loaded file stays current until they save.
std::optional<Opened> OpenFor(SC_HANDLE handle, DWORD right) {
    auto service = Object<ServiceObject>(handle);
    if (!service) {
        Fail(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    // Every bit of the right must have been requested: a handle opened with SERVICE_QUERY_STATUS
    // (0x4) asking for SERVICE_START (0x10) is denied, while SERVICE_ALL_ACCESS covers both.
    if ((service->access & right) != right) {
        Fail(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    auto ini = Load(*service->machine);
    if (!ini) {
        Fail(ERROR_DATABASE_DOES_NOT_EXIST);
        return std::nullopt;
    }
    // A handle whose section has gone, through DeleteService on any handle or an edit of the file,
    // fails here from then on.
    if (ini->Section(service->name).empty()) {
        Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
        return std::nullopt;
    }
    return Opened{std::move(service), std::move(*ini)};
}

// services.ini holds one setting a line: a text with a line break would write settings of its own.
bool OneLine(const char* text) {
    // A null text counts as one line; any control byte, tab included, refuses it.
    for (const char* p = text; p && *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20) return false;
    return true;
}

// Joins the NUL-separated list with '/', e.g. "a\0b\0\0" becomes "a/b"; null or an empty list
// gives "".
std::string Dependencies(const char* list) {
    std::string out;
    for (const char* p = list; p && *p; p += std::string_view(p).size() + 1) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

}  // namespace

SC_HANDLE OpenSCManager(const char* machineName, const char* databaseName, DWORD desiredAccess) {
    // Null, "" or "ServicesActive" in any case pass; any other database name fails before a
    // machine is looked up.
    if (databaseName && *databaseName && !EqualsNoCase(databaseName, kActiveDatabase)) {
        Fail(ERROR_INVALID_NAME);
        return nullptr;
    }
    plat::MachinePtr here = plat::ThisMachine();
    plat::MachinePtr m =
        machineName && *machineName ? plat::FindMachine(machineName) : plat::ThisMachine();
    // The caller's own machine is always reachable; another machine fails when it reports itself
    // unreachable, and an unknown name fails the same way.
    if (!here || !m || (m != here && m->Unreachable())) {
        Fail(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    auto manager = std::make_shared<ManagerObject>();
    manager->machine = m;
    // The rights are granted as asked; no right is checked when the manager is opened.
    manager->access = desiredAccess;
    return plat::AddHandle(manager);
}

SC_HANDLE CreateService(SC_HANDLE managerHandle, const char* serviceName, const char* displayName,
                        DWORD desiredAccess, DWORD serviceType, DWORD startType, DWORD errorControl,
                        const char* binaryPathName, const char*, DWORD* tagId,
                        const char* dependencies, const char* serviceStartName, const char*) {
    auto manager = Object<ManagerObject>(managerHandle);
    if (!manager) return Fail(ERROR_INVALID_HANDLE), nullptr;
    if (!(manager->access & SC_MANAGER_CREATE_SERVICE)) return Fail(ERROR_ACCESS_DENIED), nullptr;
    auto type = TextOf(kTypes, serviceType);
    auto start = TextOf(kStarts, startType);
    auto errors = TextOf(kErrorControls, errorControl);
    // A null name becomes "", which the checks below then judge as a section name.
    std::string section = serviceName ? serviceName : "";
    // A name the file cannot hold as its section header could never be opened again.
    if (section.find_first_of("/\\[]") != std::string::npos || !OneLine(serviceName) ||
        !plat::IniFile::Holds(section, "state", "stopped"))
        return Fail(ERROR_INVALID_NAME), nullptr;
    // The three numbers must be known words, the binary path must be non-empty, and no text may
    // carry a control byte.
    if (!type || !start || !errors || !binaryPathName || !*binaryPathName ||
        !OneLine(displayName) || !OneLine(binaryPathName) || !OneLine(serviceStartName))
        return Fail(ERROR_INVALID_PARAMETER), nullptr;
    // Walks the same NUL-ended list Dependencies joins, checking each name before anything is
    // loaded.
    for (const char* p = dependencies; p && *p; p += std::string_view(p).size() + 1) {
        // A '/' would split the name in two when the list is read.
        if (!OneLine(p) || std::string_view(p).find('/') != std::string_view::npos)
            return Fail(ERROR_INVALID_PARAMETER), nullptr;
    }
    // Held from load to save, so two threads creating the same name cannot both pass the existence
    // check.
    std::lock_guard lock(gMutex);
    auto ini = Load(*manager->machine);
    if (!ini) return Fail(ERROR_DATABASE_DOES_NOT_EXIST), nullptr;
    if (!ini->Section(section).empty()) return Fail(ERROR_SERVICE_EXISTS), nullptr;
    // Each value must read back as given: what the file cannot hold is refused, not altered.
    bool held =
        ini->Set(section, "display", displayName && *displayName ? displayName : section) &&
        ini->Set(section, "type", *type) && ini->Set(section, "start", *start) &&
        ini->Set(section, "error", *errors) && ini->Set(section, "path", binaryPathName) &&
        ini->Set(section, "dependencies", Dependencies(dependencies)) &&
        ini->Set(section, "account",
                 serviceStartName && *serviceStartName ? serviceStartName : "LocalSystem") &&
        ini->Set(section, "state", "stopped");
    // Any value Set refuses abandons the whole service; the file on disk is untouched because
    // nothing has been saved yet.
    if (!held) return Fail(ERROR_INVALID_PARAMETER), nullptr;
    // A failed write leaves no service behind and no journal entry.
    if (!Save(*manager->machine, *ini)) return Fail(ERROR_ACCESS_DENIED), nullptr;
    // Journalled only after the save, so the journal lists only services the file holds.
    manager->machine->Record("service", "create " + section);
    // Tags are not kept; a caller that asks always gets 0.
    if (tagId) *tagId = 0;
    auto service = std::make_shared<ServiceObject>();
    service->machine = manager->machine;
    service->name = section;
    service->access = desiredAccess;
    return plat::AddHandle(service);
}

SC_HANDLE OpenService(SC_HANDLE managerHandle, const char* serviceName, DWORD desiredAccess) {
    auto manager = Object<ManagerObject>(managerHandle);
    if (!manager) return Fail(ERROR_INVALID_HANDLE), nullptr;
    if (!serviceName || !*serviceName) return Fail(ERROR_INVALID_NAME), nullptr;
    std::lock_guard lock(gMutex);
    auto ini = Load(*manager->machine);
    if (!ini) return Fail(ERROR_DATABASE_DOES_NOT_EXIST), nullptr;
    if (ini->Section(serviceName).empty()) return Fail(ERROR_SERVICE_DOES_NOT_EXIST), nullptr;
    auto service = std::make_shared<ServiceObject>();
    service->machine = manager->machine;
    service->name = serviceName;
    service->access = desiredAccess;
    return plat::AddHandle(service);
}

BOOL StartService(SC_HANDLE handle, DWORD, const char**) {
    // Taken before OpenFor so the load, the checks and the save form one step for this process.
    std::lock_guard lock(gMutex);
    auto opened = OpenFor(handle, SERVICE_START);
    if (!opened) return FALSE;
    auto& [service, ini] = *opened;
    const plat::Machine& m = *service->machine;
    // A disabled start type refuses even a stopped service; a missing start setting reads as ""
    // and never counts as disabled.
    if (EqualsNoCase(ini.Get(service->name, "start").value_or(""), "disabled"))
        return Fail(ERROR_SERVICE_DISABLED);
    // Both pending states and running count as not stopped, so a service stuck in stop-pending
    // cannot be started again.
    if (StateOf(ini, service->name) != SERVICE_STOPPED) return Fail(ERROR_SERVICE_ALREADY_RUNNING);
    // Any start_fails setting makes every start fail and leaves the state stopped; the failure is
    // still journalled.
    if (auto refused = ini.Get(service->name, "start_fails")) {
        m.Record("service", "start-failed " + service->name);
        // Base 0 reads "1053", "0x41D" or octal alike; text that is not a number, or 0, gives
        // ERROR_SERVICE_REQUEST_TIMEOUT.
        unsigned long code = std::strtoul(refused->c_str(), nullptr, 0);
        return Fail(code ? static_cast<LONG>(code) : ERROR_SERVICE_REQUEST_TIMEOUT);
    }
    if (!ini.Set(service->name, "state", "running") || !Save(m, ini))
        return Fail(ERROR_ACCESS_DENIED);
    m.Record("service", "start " + service->name);
    return TRUE;
}

BOOL ControlService(SC_HANDLE handle, DWORD control, SERVICE_STATUS* status) {
    // Any other control fails before the file is loaded or the handle checked.
    if (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_INTERROGATE)
        return Fail(ERROR_INVALID_SERVICE_CONTROL);
    std::lock_guard lock(gMutex);
    // Stop needs SERVICE_STOP; interrogate needs only SERVICE_QUERY_STATUS and changes nothing.
    auto opened =
        OpenFor(handle, control == SERVICE_CONTROL_STOP ? SERVICE_STOP : SERVICE_QUERY_STATUS);
    if (!opened) return FALSE;
    auto& [service, ini] = *opened;
    const plat::Machine& m = *service->machine;
    DWORD state = StateOf(ini, service->name);
    if (control == SERVICE_CONTROL_STOP) {
        if (state == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
        std::string behaviour = ini.Get(service->name, "stop").value_or("normal");
        // Only a running service can be stopped; a "refuse" stop setting in its section scripts a
        // service that never accepts the control.
        if (state != SERVICE_RUNNING || EqualsNoCase(behaviour, "refuse"))
            return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
        // "hang" leaves the service in stop-pending, so a later stop fails with
        // ERROR_SERVICE_CANNOT_ACCEPT_CTRL and start with ERROR_SERVICE_ALREADY_RUNNING until the
        // file is edited.
        if (!ini.Set(service->name, "state",
                     EqualsNoCase(behaviour, "hang") ? "stop-pending" : "stopped") ||
            !Save(m, ini))
            return Fail(ERROR_ACCESS_DENIED);
        m.Record("service", "stop " + service->name);
    }
    // Filled from the changed in-memory file, so the caller sees the state just written.
    FillStatus(ini, service->name, status);
    return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE handle, SERVICE_STATUS* status) {
    std::lock_guard lock(gMutex);
    auto opened = OpenFor(handle, SERVICE_QUERY_STATUS);
    if (!opened) return FALSE;
    // Checked after OpenFor, so a bad handle or a deleted service is reported before a null
    // status.
    if (!status) return Fail(ERROR_INVALID_PARAMETER);
    FillStatus(opened->ini, opened->service->name, status);
    return TRUE;
}

BOOL DeleteService(SC_HANDLE handle) {
    std::lock_guard lock(gMutex);
    auto opened = OpenFor(handle, DELETE);
    if (!opened) return FALSE;
    auto& [service, ini] = *opened;
    // Removes the section in memory; other handles to the same name fail in OpenFor once this save
    // lands.
    ini.Remove(service->name);
    if (!Save(*service->machine, ini)) return Fail(ERROR_ACCESS_DENIED);
    service->machine->Record("service", "delete " + service->name);
    return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
    // Only manager and service handles close here; process handles and other objects are refused.
    if (!Object<ManagerObject>(handle) && !Object<ServiceObject>(handle))
        return Fail(ERROR_INVALID_HANDLE);
    return CloseHandle(handle);
}

}  // namespace win
