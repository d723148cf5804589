/*
 * Finds the product's version sub-key and reads, writes and deletes values under it, and opens
 * keys on this machine or another machine of the network to read, set or delete single values. The
 * local routines build ProductRegistryKey\<last enumerated sub-key>[\subKey] through
 * LocalVersionPath. They run FindVersionSubkey again on every call and pass the path to the value
 * helpers. The version sub-key is always looked up below HKEY_LOCAL_MACHINE, while the value
 * itself is read, written or deleted below the caller's root. The machine routines open their key
 * through MachineKey, which connects to a named machine's registry and releases both key and
 * connection when it leaves scope.
 */
#include "hwlib/common/product_key.h"

#include <cstring>
#include <string>

#include "hwlib/common/reg_value.h"

namespace kal::common {

using namespace win;

namespace {

// "ProductRegistryKey\version[\subkey]", refused when it would not fit the local path buffer.
bool LocalVersionPath(const char* subKey, std::string& path) {
    // FindVersionSubkey writes at most 256 bytes, which this buffer holds.
    char version[kLocalPathSize];
    if (FindVersionSubkey(version) != 0) return false;
    path = std::string(kProductRegistryKey) + "\\" + version;
    if (subKey && *subKey) path += std::string("\\") + subKey;
    // The path and its terminator must fit in 256 bytes: a 255-character path passes and a
    // 256-character one is refused.
    return path.size() < kLocalPathSize;
}

// A key of the named machine's `root` ("" is this machine's own), closed with its connection
// on every way out.
class MachineKey {
public:
    MachineKey() = default;
    MachineKey(const MachineKey&) = delete;
    MachineKey& operator=(const MachineKey&) = delete;
    ~MachineKey() {
        if (key_) RegCloseKey(key_);
        // Only a connection made by RegConnectRegistry is closed; for this machine top_ is the
        // caller's root and stays open.
        if (connected_) RegCloseKey(top_);
    }

    // A null or empty machine name opens path directly below root, with no connection.
    bool Open(const char* machine, HKEY root, const char* path, REGSAM sam) {
        if (machine && *machine) {
            if (RegConnectRegistry(machine, root, &top_) != ERROR_SUCCESS) return false;
            connected_ = true;
        } else {
            top_ = root;
        }
        return RegOpenKeyEx(top_, path, 0, sam, &key_) == ERROR_SUCCESS;
    }
    HKEY Handle() const { return key_; }

private:
    HKEY top_ = nullptr;
    HKEY key_ = nullptr;
    bool connected_ = false;
};

}  // namespace

std::int32_t FindVersionSubkey(char* name) {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductRegistryKey, 0,
                     KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 1;
    // last always holds the most recent name that enumerated successfully. An empty product key,
    // or one that cannot be opened, returns 1 and leaves name untouched.
    char last[kLocalPathSize] = {};
    bool any = false;
    // The first failure of any kind ends the walk.
    for (DWORD index = 0;; ++index) {
        char current[kLocalPathSize];
        DWORD room = kLocalPathSize;
        if (RegEnumKeyEx(key, index, current, &room, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // On success room holds the name's length without its terminator, so copying room + 1
        // bytes brings the terminator along.
        std::memcpy(last, current, room + 1);
        any = true;
    }
    RegCloseKey(key);
    if (!any) return 1;
    std::memcpy(name, last, std::strlen(last) + 1);
    return 0;
}

// For example, subKey "Opt" reads <root>\SOFTWARE\Kalvorn\Kalvorn Orvanel\<version>\Opt, whatever
// root is, where <version> was found under HKEY_LOCAL_MACHINE.
std::int32_t ReadVersionValue(HKEY root, const char* subKey, const char* valueName, DWORD* type,
                              BYTE* data, DWORD* size) {
    std::string path;
    if (!LocalVersionPath(subKey, path)) return 1;
    return GetRegValue(root, path.c_str(), valueName, type, data, size);
}

std::int32_t WriteVersionValue(HKEY root, const char* subKey, const char* valueName, DWORD type,
                               const BYTE* data, DWORD size) {
    std::string path;
    if (!LocalVersionPath(subKey, path)) return 1;
    return SetRegValue(root, path.c_str(), valueName, type, data, size);
}

// Deletes from the version key itself, since no sub-key can be named.
std::int32_t DeleteVersionValue(HKEY root, const char* valueName) {
    std::string path;
    if (!LocalVersionPath(nullptr, path)) return 1;
    HKEY key;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 1;
    LONG rc = RegDeleteValue(key, valueName);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 1;
}

std::int32_t BuildVersionKeyPath(const char* machine, char* path, DWORD pathSize) {
    MachineKey key;
    if (!key.Open(machine, HKEY_LOCAL_MACHINE, kProductRegistryKey, KEY_READ)) return 0;
    std::string last;
    // Failures other than the end of the list are passed over; a failure that says the key
    // itself is gone would repeat at every index, so it ends the walk as well.
    for (DWORD index = 0;; ++index) {
        char current[kMachinePathSize];
        DWORD room = kMachinePathSize;
        LONG rc = RegEnumKeyEx(key.Handle(), index, current, &room, nullptr, nullptr, nullptr,
                               nullptr);
        if (rc == ERROR_NO_MORE_ITEMS || rc == ERROR_KEY_DELETED || rc == ERROR_INVALID_HANDLE ||
            rc == ERROR_BADDB)
            break;
        // A skipped index, such as a name too long for 512 bytes, leaves last at the previous good
        // name.
        if (rc == ERROR_SUCCESS) last.assign(current, room);
    }
    if (last.empty()) return 0;
    std::string full = std::string(kProductRegistryKey) + "\\" + last;
    // The copy needs room for the terminator, so with the default 512 bytes the full path may have
    // at most 511 characters.
    if (full.size() >= pathSize) return 0;
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 1;
}

std::int32_t QueryMachineValue(const char* machine, HKEY root, const char* keyPath,
                               const char* valueName, BYTE* data, DWORD capacity) {
    MachineKey key;
    if (!key.Open(machine, root, keyPath, KEY_READ)) return 0;
    DWORD size = 0;
    // This first query only measures the value, so a value that is too large never reaches data.
    LONG rc = RegQueryValueEx(key.Handle(), valueName, nullptr, nullptr, nullptr, &size);
    if (rc == ERROR_SUCCESS && size > capacity) rc = ERROR_MORE_DATA;
    if (rc == ERROR_SUCCESS)
        rc = RegQueryValueEx(key.Handle(), valueName, nullptr, nullptr, data, &size);
    return rc == ERROR_SUCCESS ? 1 : 0;
}

std::int32_t SetMachineStringValue(const char* machine, const char* keyPath, const char* valueName,
                                   const char* text) {
    MachineKey key;
    if (!key.Open(machine, HKEY_LOCAL_MACHINE, keyPath, KEY_SET_VALUE)) return 0;
    // The size counts the terminator, which REG_SZ data includes.
    return RegSetValueEx(key.Handle(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS
               ? 1
               : 0;
}

std::int32_t DeleteMachineValue(const char* machine, const char* keyPath, const char* valueName) {
    MachineKey key;
    // RegDeleteValue needs only KEY_SET_VALUE on the key, so no wider access is requested.
    if (!key.Open(machine, HKEY_LOCAL_MACHINE, keyPath, KEY_SET_VALUE)) return 0;
    return RegDeleteValue(key.Handle(), valueName) == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace kal::common
