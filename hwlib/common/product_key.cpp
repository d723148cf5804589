#include "hwlib/common/product_key.h"

#include <cstring>
#include <string>

namespace kal::common {

using namespace win;

namespace {

// "ProductRegistryKey\version[\subkey]", refused when it would not fit the local path buffer.
bool LocalVersionPath(const char* subKey, std::string& path) {
    char version[kLocalPathSize];
    if (FindVersionSubkey(version) != 0) return false;
    path = std::string(kProductRegistryKey) + "\\" + version;
    if (subKey && *subKey) path += std::string("\\") + subKey;
    return path.size() < kLocalPathSize;
}

// HKEY_LOCAL_MACHINE (or `root`) of the named machine; "" is this machine's own.
bool Connect(const char* machine, HKEY root, HKEY& key, bool& connected) {
    connected = machine && *machine;
    if (!connected) {
        key = root;
        return true;
    }
    return RegConnectRegistry(machine, root, &key) == ERROR_SUCCESS;
}

void Disconnect(HKEY key, bool connected) {
    if (connected) RegCloseKey(key);
}

}  // namespace

std::int32_t FindVersionSubkey(char* name) {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductRegistryKey, 0,
                     KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 1;
    char last[kLocalPathSize] = {};
    bool any = false;
    // The first failure of any kind ends the walk.
    for (DWORD index = 0;; ++index) {
        char current[kLocalPathSize];
        DWORD room = kLocalPathSize;
        if (RegEnumKeyEx(key, index, current, &room, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::memcpy(last, current, room + 1);
        any = true;
    }
    RegCloseKey(key);
    if (!any) return 1;
    std::memcpy(name, last, std::strlen(last) + 1);
    return 0;
}

std::int32_t ReadVersionValue(HKEY root, const char* subKey, const char* valueName, DWORD* type,
                              BYTE* data, DWORD* size) {
    std::string path;
    if (!LocalVersionPath(subKey, path)) return 1;
    HKEY key;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 1;
    LONG rc = RegQueryValueEx(key, valueName, nullptr, type, data, size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 1;
}

std::int32_t WriteVersionValue(HKEY root, const char* subKey, const char* valueName, DWORD type,
                               const BYTE* data, DWORD size) {
    std::string path;
    if (!LocalVersionPath(subKey, path)) return 1;
    HKEY key;
    if (RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                       &key, nullptr) != ERROR_SUCCESS)
        return 1;
    LONG rc = RegSetValueEx(key, valueName, 0, type, data, size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 1;
}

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
    HKEY hklm;
    bool connected;
    if (!Connect(machine, HKEY_LOCAL_MACHINE, hklm, connected)) return 0;
    HKEY key;
    if (RegOpenKeyEx(hklm, kProductRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        Disconnect(hklm, connected);
        return 0;
    }
    std::string last;
    // Failures other than the end of the list are passed over; a failure that says the key
    // itself is gone would repeat at every index, so it ends the walk as well.
    for (DWORD index = 0;; ++index) {
        char current[kMachinePathSize];
        DWORD room = kMachinePathSize;
        LONG rc = RegEnumKeyEx(key, index, current, &room, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS || rc == ERROR_KEY_DELETED || rc == ERROR_INVALID_HANDLE ||
            rc == ERROR_BADDB)
            break;
        if (rc == ERROR_SUCCESS) last.assign(current, room);
    }
    RegCloseKey(key);
    Disconnect(hklm, connected);
    if (last.empty()) return 0;
    std::string full = std::string(kProductRegistryKey) + "\\" + last;
    if (full.size() >= pathSize) return 0;
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 1;
}

std::int32_t QueryMachineValue(const char* machine, HKEY root, const char* keyPath,
                               const char* valueName, BYTE* data, DWORD capacity) {
    HKEY top;
    bool connected;
    if (!Connect(machine, root, top, connected)) return 0;
    HKEY key;
    if (RegOpenKeyEx(top, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        Disconnect(top, connected);
        return 0;
    }
    DWORD size = 0;
    LONG rc = RegQueryValueEx(key, valueName, nullptr, nullptr, nullptr, &size);
    if (rc == ERROR_SUCCESS && size > capacity) rc = ERROR_MORE_DATA;
    if (rc == ERROR_SUCCESS) rc = RegQueryValueEx(key, valueName, nullptr, nullptr, data, &size);
    RegCloseKey(key);
    Disconnect(top, connected);
    return rc == ERROR_SUCCESS ? 1 : 0;
}

std::int32_t SetMachineStringValue(const char* machine, const char* keyPath, const char* valueName,
                                   const char* text) {
    HKEY hklm;
    bool connected;
    if (!Connect(machine, HKEY_LOCAL_MACHINE, hklm, connected)) return 0;
    HKEY key;
    LONG rc = RegOpenKeyEx(hklm, keyPath, 0, KEY_SET_VALUE, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>(std::strlen(text) + 1));
        RegCloseKey(key);
    }
    Disconnect(hklm, connected);
    return rc == ERROR_SUCCESS ? 1 : 0;
}

std::int32_t DeleteMachineValue(const char* machine, const char* keyPath, const char* valueName) {
    HKEY hklm;
    bool connected;
    if (!Connect(machine, HKEY_LOCAL_MACHINE, hklm, connected)) return 0;
    HKEY key;
    LONG rc = RegOpenKeyEx(hklm, keyPath, 0, KEY_SET_VALUE, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegDeleteValue(key, valueName);
        RegCloseKey(key);
    }
    Disconnect(hklm, connected);
    return rc == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace kal::common
