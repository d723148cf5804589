// The product's registry key on this machine and on other machines of the network.
#pragma once

#include <cstdint>

#include "platform/registry/registry.h"

namespace kal::common {

// ProductRegistryKey below HKEY_LOCAL_MACHINE; the registry ignores the letter case, so one
// spelling serves every reader.
inline constexpr const char* kProductRegistryKey = "SOFTWARE\\Kalvorn\\Kalvorn Orvanel";

// Buffer sizes of the two finders and of the paths they build.
inline constexpr win::DWORD kLocalPathSize = 256;
inline constexpr win::DWORD kMachinePathSize = 512;

// Local routines: 0 done, 1 failed.
std::int32_t FindVersionSubkey(char* name /* kLocalPathSize bytes */);
std::int32_t ReadVersionValue(win::HKEY root, const char* subKey, const char* valueName,
                              win::DWORD* type, win::BYTE* data, win::DWORD* size);
std::int32_t WriteVersionValue(win::HKEY root, const char* subKey, const char* valueName,
                               win::DWORD type, const win::BYTE* data, win::DWORD size);
std::int32_t DeleteVersionValue(win::HKEY root, const char* valueName);

// Machine routines ("" is this machine): 1 done, 0 failed.
// A path that would not fit `pathSize` bytes is refused.
std::int32_t BuildVersionKeyPath(const char* machine, char* path,
                                 win::DWORD pathSize = kMachinePathSize);
// Reads a value of any type into `data`; a value larger than `capacity` is refused and the
// buffer left untouched.
std::int32_t QueryMachineValue(const char* machine, win::HKEY root, const char* keyPath,
                               const char* valueName, win::BYTE* data, win::DWORD capacity);
std::int32_t SetMachineStringValue(const char* machine, const char* keyPath,
                                   const char* valueName, const char* text);
std::int32_t DeleteMachineValue(const char* machine, const char* keyPath, const char* valueName);

}  // namespace kal::common
