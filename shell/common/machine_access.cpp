/*
 * Shared helpers for the product's version subkey and for starting programs. VersionKeyPath builds
 * a path below that subkey, and ReadVersionText reads a value at such a path into a fixed-size
 * buffer and trims it to text. ReadProgramFolder and StartProgram combine to start a program from
 * the installation's folder. Each helper answers false rather than cutting a text that does not
 * fit.
 */
#include "shell/common/machine_access.h"

#include "hwlib/common/product_key.h"
#include "hwlib/common/reg_value.h"
#include "platform/system/system.h"

namespace kal::shell {

using namespace win;

namespace {

constexpr std::size_t kPathNameSize = 256;
constexpr std::size_t kCommandSize = 256;

}  // namespace

bool VersionKeyPath(const std::string& machine, const std::string& subKey, std::size_t pathSize,
                    std::string& path) {
    char version[common::kMachinePathSize];
    if (!common::BuildVersionKeyPath(machine.c_str(), version, common::kMachinePathSize))
        return false;
    path = std::string(version) + "\\" + subKey;
    // Strictly less, leaving room for the NUL: with pathSize 512 a path of at most 511 characters
    // passes. An empty subKey leaves a trailing backslash, which GetKVOVersion relies on.
    return path.size() < pathSize;
}

bool ReadVersionText(const std::string& machine, const std::string& subKey, const char* valueName,
                     std::size_t pathSize, std::size_t valueSize, std::string& text) {
    std::string path;
    if (!VersionKeyPath(machine, subKey, pathSize, path)) return false;
    std::string value(valueSize, '\0');
    if (!common::QueryMachineValue(machine.c_str(), HKEY_LOCAL_MACHINE, path.c_str(), valueName,
                                   reinterpret_cast<BYTE*>(value.data()),
                                   static_cast<DWORD>(valueSize)))
        return false;
    // Cuts at the first NUL, counting no further than valueSize bytes of the zero-filled buffer.
    text.assign(value.c_str(), common::TextLength(value.c_str(), static_cast<DWORD>(valueSize)));
    return true;
}

bool ReadProgramFolder(std::string& folder) {
    return ReadVersionText("", "", "PathName", kPathNameSize, kPathNameSize, folder) &&
           folder.size() < kPathNameSize && folder.find('"') == std::string::npos;
}

// Taken by value, so CreateProcess gets a writable buffer owned here and the caller's string stays
// untouched.
bool StartProgram(std::string commandLine) {
    if (commandLine.size() >= kCommandSize) return false;
    STARTUPINFO startup{};
    PROCESS_INFORMATION process{};
    constexpr DWORD kCreateDefaultErrorMode = 0x04000000;
    if (!CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                       kCreateDefaultErrorMode, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace kal::shell
