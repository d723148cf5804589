/*
 * Gives a machine's environment variables and user language, and picks a program's string-table
 * texts by that language.
 */
#include "platform/system/environment.h"

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/errors.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"
#include "platform/system/system.h"

namespace win {

DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size) {
    plat::MachinePtr m = plat::ThisMachine();
    std::optional<std::string> value;
    if (m && name) {
        // The NT default is set first so that an [environment] entry can replace it. With several
        // matching entries the last one wins, and an empty value counts as unset.
        if (m->OsIdentity().platformId == VER_PLATFORM_WIN32_NT &&
            EqualsNoCase(name, "ProgramFiles"))
            value = "C:\\Program Files";
        for (const auto& [key, text] : m->Section("environment")) {
            if (EqualsNoCase(key, name)) value = Utf8ToAnsi(text);
        }
    }
    if (!value || value->empty()) {
        SetLastError(static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
        return 0;
    }
    // Too small means no room for the terminator: a 16-character value with size 16 returns 17 and
    // copies nothing.
    if (!buffer || size <= value->size()) return static_cast<DWORD>(value->size() + 1);
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    return static_cast<DWORD>(value->size());
}

LANGID GetUserDefaultUILanguage() {
    plat::MachinePtr m = plat::ThisMachine();
    // With no current machine the language falls back to 1033.
    return static_cast<LANGID>(m ? m->UserLanguage() : 1033);
}

}  // namespace win

namespace plat {

int LoadStringFromTable(std::span<const StringResource> table, win::UINT id, char* buffer,
                        int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    win::LANGID language = win::GetUserDefaultUILanguage();
    const StringResource* chosen = nullptr;
    // An exact language match ends the search. Until then the first 1033 entry for the id is held
    // as the fallback.
    for (const auto& entry : table) {
        if (entry.id != id) continue;
        if (entry.language == language) {
            chosen = &entry;
            break;
        }
        if (entry.language == 1033 && !chosen) chosen = &entry;
    }
    if (!chosen) return 0;
    std::string text = win::Utf8ToAnsi(chosen->text);
    // size is at least 1 here, so size 1 yields only the terminator.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace plat
