/*
 * Thin wrappers that open a registry key for one value operation, run it, close the key and fold
 * every registry status into 0 for success or 1 for failure. GetRegText reads through GetRegValue
 * and adds a terminator when the stored text lacks one.
 */
#include "hwlib/common/reg_value.h"

namespace kal::common {

using namespace win;

std::int32_t GetRegValue(HKEY root, const char* subKey, const char* valueName, DWORD* type,
                         BYTE* data, DWORD* size) {
    HKEY key;
    // A missing key fails here without touching type, data or size.
    if (RegOpenKeyEx(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 1;
    LONG rc = RegQueryValueEx(key, valueName, nullptr, type, data, size);
    // Closed before the status is tested, so the key is released on success and on failure alike.
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 1;
}

std::int32_t SetRegValue(HKEY root, const char* subKey, const char* valueName, DWORD type,
                         const BYTE* data, DWORD size) {
    HKEY key;
    if (RegCreateKeyEx(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return 1;
    LONG rc = RegSetValueEx(key, valueName, 0, type, data, size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 1;
}

std::int32_t DelRegValue(HKEY root, const char* subKey, const char* valueName) {
    HKEY key;
    if (RegOpenKeyEx(root, subKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return 1;
    LONG rc = RegDeleteValue(key, valueName);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 1;
}

std::int32_t GetRegText(HKEY root, const char* subKey, const char* valueName, char* text,
                        DWORD size) {
    if (!text || size == 0) return 1;
    DWORD type = 0;
    DWORD stored = size;
    if (GetRegValue(root, subKey, valueName, &type, reinterpret_cast<BYTE*>(text), &stored) != 0)
        return 1;
    // There is no NUL among the bytes read. A 3-byte text stored without one fits a 4-byte buffer
    // and gets its terminator at text[3], but it fails in a 3-byte buffer.
    if (TextLength(text, stored) == stored) {
        if (stored >= size) return 1;
        text[stored] = '\0';
    }
    return 0;
}

}  // namespace kal::common
