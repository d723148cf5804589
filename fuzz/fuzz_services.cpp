// The service control manager over services.ini, packed with a file "create" whose lines are a
// new service's name, display name, path and account. Every service of the file is started,
// stopped and deleted, and the new one created first: each change that reports success must read
// back as made, from the file as from the manager, and touch no other service.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/machine_files.h"
#include "platform/base/winpath.h"
#include "platform/system/services.h"

using namespace win;

using kal::fuzz::Check;
using kal::fuzz::CheckEnded;

namespace {

constexpr std::size_t kMaxServices = 8;

std::optional<plat::IniFile> File(const plat::Machine& m) {
    try {
        return plat::IniFile::Load(m.DataPath("services.ini"));
    } catch (const plat::LoadError&) {
        return std::nullopt;
    }
}

// The services the manager can open, by the names the file's sections give.
std::vector<std::string> Openable(SC_HANDLE manager, const std::vector<std::string>& names) {
    std::vector<std::string> open;
    for (const auto& name : names) {
        if (SC_HANDLE s = OpenService(manager, name.c_str(), SERVICE_QUERY_STATUS)) {
            open.push_back(name);
            CloseServiceHandle(s);
        }
    }
    return open;
}

DWORD State(SC_HANDLE service) {
    SERVICE_STATUS status{};
    Check(QueryServiceStatus(service, &status) != FALSE);
    return status.dwCurrentState;
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < 4) {
        std::size_t end = text.find('\n');
        // Each is handed over as a C string: it ends at a NUL.
        std::string_view line = text.substr(0, end);
        lines.emplace_back(line.substr(0, line.find('\0')));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    lines.resize(4);
    return lines;
}

void Create(const plat::Machine& m, SC_HANDLE manager, std::string_view request,
            std::vector<std::string>& names) {
    auto lines = Lines(request);
    const std::string &name = lines[0], &display = lines[1], &path = lines[2], &account = lines[3];
    SC_HANDLE s =
        CreateService(manager, name.c_str(), display.c_str(), SERVICE_ALL_ACCESS,
                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                      path.c_str(), nullptr, nullptr, nullptr, account.c_str(), nullptr);
    if (!s) return;
    // Made as asked: found again by its name, with the values given.
    Check(State(s) == SERVICE_STOPPED);
    CloseServiceHandle(s);
    s = OpenService(manager, name.c_str(), SERVICE_QUERY_STATUS);
    Check(s != nullptr);
    CloseServiceHandle(s);
    auto ini = File(m);
    Check(ini.has_value());
    Check(ini->Get(name, "path") == path);
    Check(ini->Get(name, "display") == (display.empty() ? name : display));
    Check(ini->Get(name, "account") == (account.empty() ? "LocalSystem" : account));
    names.push_back(name);
}

void StartStopDelete(SC_HANDLE manager, const std::string& name,
                     const std::vector<std::string>& names) {
    SC_HANDLE s = OpenService(manager, name.c_str(), SERVICE_ALL_ACCESS);
    if (!s) return;
    if (StartService(s, 0, nullptr)) Check(State(s) == SERVICE_RUNNING);
    SERVICE_STATUS status{};
    if (ControlService(s, SERVICE_CONTROL_STOP, &status)) {
        Check(status.dwCurrentState == SERVICE_STOPPED ||
              status.dwCurrentState == SERVICE_STOP_PENDING);
        Check(State(s) == status.dwCurrentState);
    }
    std::vector<std::string> before = Openable(manager, names);
    if (DeleteService(s)) {
        Check(QueryServiceStatus(s, &status) == FALSE &&
              GetLastError() == static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
        // Gone, and only it: every other service opens as before.
        std::vector<std::string> expected;
        for (const auto& other : before)
            if (!EqualsNoCase(other, name)) expected.push_back(other);
        Check(Openable(manager, names) == expected);
    }
    CloseServiceHandle(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kal::fuzz::FuzzMachine machine("PC");
    auto files = kal::fuzz::Unpack(kal::fuzz::Text(data, size));
    machine.Replace({"services.ini"}, files);
    const plat::Machine& m = *machine.Get();

    // The names the file gives its services, as its reader took them: the headers its writer
    // gives back (a name with a NUL cannot be asked for).
    std::vector<std::string> names;
    if (auto ini = File(m)) {
        std::string text = ini->Text();
        for (std::size_t pos = 0; pos < text.size() && names.size() < kMaxServices;) {
            std::size_t end = std::min(text.find('\n', pos), text.size());
            std::string_view line(text.data() + pos, end - pos);
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
                line.find('\0') == std::string_view::npos)
                names.emplace_back(line.substr(1, line.size() - 2));
            pos = end + 1;
        }
    }
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    Check(manager != nullptr);
    for (const auto& f : files)
        if (f.path == "create") Create(m, manager, f.bytes, names);
    for (const auto& name : names) StartStopDelete(manager, name, names);
    CloseServiceHandle(manager);
    return 0;
}
