// The registry of the simulated machines, with the Windows calls' signatures and results.
// Texts are ANSI (Windows-1252) bytes; keys and value names compare without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/machine/machine.h"

namespace win {

struct RegKeyHandle;
using HKEY = RegKeyHandle*;
using REGSAM = DWORD;

// Predefined roots: fixed tagged values, as on Windows. They resolve to the thread's current
// machine at each call.
inline HKEY PredefinedKey(std::uintptr_t v) { return reinterpret_cast<HKEY>(v); }
inline const HKEY HKEY_CLASSES_ROOT = PredefinedKey(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = PredefinedKey(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = PredefinedKey(0x80000002u);
inline const HKEY HKEY_USERS = PredefinedKey(0x80000003u);

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM sam, HKEY* result);
LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result);
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* className, DWORD options,
                    REGSAM sam, void* security, HKEY* result, DWORD* disposition);
LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
// `data` may be null to learn the size; a buffer too small gives ERROR_MORE_DATA with the size
// needed in *size and the buffer left as it was.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* size);
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD size);
LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes a key that has no subkeys (the NT rule; a key with subkeys gives access denied).
LONG RegDeleteKey(HKEY key, const char* subKey);
// Subkeys in case-insensitive sorted order. `nameSize` is in characters: in, the room with the
// terminator; out, the length without it. A name that does not fit gives ERROR_MORE_DATA.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                  char* className, DWORD* classSize, FILETIME* lastWrite);
LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD nameSize);
// Values in creation order.
LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD* reserved,
                  DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegQueryInfoKey(HKEY key, char* className, DWORD* classSize, DWORD* reserved,
                     DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values,
                     DWORD* maxValueNameLen, DWORD* maxValueLen, DWORD* securityDescriptor,
                     FILETIME* lastWrite);
// HKEY_LOCAL_MACHINE (or HKEY_USERS) of another machine of the network. Null or "" is this
// machine; "\\NAME" and "NAME" are accepted. A missing or unreachable machine, or one whose
// remote registry is off, gives ERROR_BAD_NETPATH; a machine that refuses remote access gives
// ERROR_ACCESS_DENIED.
LONG RegConnectRegistry(const char* machineName, HKEY key, HKEY* result);

}  // namespace win

namespace plat::registry {

enum class Root { LocalMachine, CurrentUser };

struct Value {
    std::string name;  // "" is the key's default value
    win::DWORD type = win::REG_NONE;
    std::vector<win::BYTE> data;
};

// Whole-hive access for the platform's tools and tests (reg import/export, fixtures). Each
// call loads the machine's hive if its file changed and saves atomically under the lock.

// Applies regedit export text (UTF-8, "Windows Registry Editor Version 5.00", or REGEDIT4) to
// the machine: keys, values, "[-key]" and "name"=- deletions. Bad input throws LoadError naming
// `sourceName` and the line, and changes nothing.
void ImportText(const Machine& machine, std::string_view text, const std::string& sourceName);
// The regedit export text of a key and everything below it ("HKEY_LOCAL_MACHINE\SOFTWARE\X"
// or a root alone). Returns false when the key does not exist.
bool ExportText(const Machine& machine, std::string_view keyPath, std::string& text);

// Convenience for tests and set-up code: a REG_SZ with its terminator, a REG_DWORD.
void SetString(const Machine& machine, std::string_view keyPath, std::string_view name,
               std::string_view value);
void SetDword(const Machine& machine, std::string_view keyPath, std::string_view name,
              win::DWORD value);

// "HKLM\X", "HKEY_LOCAL_MACHINE\X", "HKCU\X", "HKCR\X" (the classes view of HKLM) into a root
// and the path below it. False for an unknown root.
bool ParseKeyPath(std::string_view keyPath, Root& root, std::string& path);

}  // namespace plat::registry
