// Devices of the simulated machines, opened by their device paths ("\\.\NAME"). The machine
// folder declares which devices are present (README.md).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/machine/machine.h"
#include "platform/system/system.h"

namespace win {

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// Opens a device of this machine, or probes for an existing file of its drives (OPEN_EXISTING:
// ERROR_FILE_NOT_FOUND, or ERROR_PATH_NOT_FOUND when its folder is missing; the handle serves
// only to be closed). A device opens with OPEN_EXISTING or, as a Windows 9x driver does,
// CREATE_NEW; any other disposition fails with ERROR_INVALID_PARAMETER. A device the
// machine does not declare gives ERROR_FILE_NOT_FOUND, a refused one ERROR_ACCESS_DENIED, and an
// open whose access or sharing clashes with a handle already open ERROR_SHARING_VIOLATION. The
// handle is closed with CloseHandle.
HANDLE CreateFile(const char* fileName, DWORD desiredAccess, DWORD shareMode, void* security,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

}  // namespace win

namespace plat::devices {

// The device name of a device path ("\\.\BEXOD" -> "BEXOD"), or "" for any other path.
std::string DeviceName(std::string_view path);

// What an open device handle refers to, for the device I/O of later facilities; null for a
// handle that is not an open device.
struct DeviceInfo {
    std::string machineFolder;
    MachinePtr machine;  // the machine whose device was opened
    std::string name;    // as the machine folder declares it
    win::DWORD access = 0;
    win::DWORD share = 0;
};
std::shared_ptr<const DeviceInfo> OpenDevice(win::HANDLE handle);

}  // namespace plat::devices
