// Read, write and delete one registry value in a single call. 0: done, 1: any step failed.
#pragma once

#include <cstdint>

#include "platform/registry/registry.h"

namespace kal::common {

// Passes type, data and size to the registry unchanged: the text is not terminated here and a
// buffer too small is a failure (size then holds what the registry reported, the size needed).
std::int32_t GetRegValue(win::HKEY root, const char* subKey, const char* valueName,
                         win::DWORD* type, win::BYTE* data, win::DWORD* size);
// Creates the key and any missing parents, then sets the value with the caller's type and bytes.
std::int32_t SetRegValue(win::HKEY root, const char* subKey, const char* valueName,
                         win::DWORD type, const win::BYTE* data, win::DWORD size);
std::int32_t DelRegValue(win::HKEY root, const char* subKey, const char* valueName);

// GetRegValue for callers that want a text: the result is always terminated within `size`
// bytes, so a value stored without its terminator is never read past its end. A value that
// fills the buffer without a terminator does not fit and fails (1).
std::int32_t GetRegText(win::HKEY root, const char* subKey, const char* valueName, char* text,
                        win::DWORD size);

// The bytes up to the first NUL, or all of them when there is none.
inline win::DWORD TextLength(const char* text, win::DWORD size) {
    win::DWORD n = 0;
    while (n < size && text[n]) ++n;
    return n;
}

}  // namespace kal::common
