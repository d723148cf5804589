// The environment and the user's language of a machine.
//
// machine.ini [environment] sets variables (name = value; an empty value leaves the variable
// unset). On the NT family "ProgramFiles" is "C:\Program Files" unless set there.
// machine.ini [identity] language = 1041 gives the user's language (default 1033).
#pragma once

#include <span>

#include "platform/base/types.h"

namespace win {

using LANGID = WORD;

inline constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;

// The value's length without its terminator; when `size` is too small, the room needed with
// the terminator and nothing copied; 0 with ERROR_ENVVAR_NOT_FOUND when the variable is unset.
DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);

LANGID GetUserDefaultUILanguage();

}  // namespace win

namespace plat {

// One text of a program's own string table (UTF-8 in the source).
struct StringResource {
    win::LANGID language;
    win::UINT id;
    const char* text;
};

// LoadString over a program's table: the text in the user's language, else in 1033, in the
// ANSI code page, cut to `size` - 1 characters and terminated. Its length; 0 and an empty
// buffer when the table has no such text.
int LoadStringFromTable(std::span<const StringResource> table, win::UINT id, char* buffer,
                        int size);

}  // namespace plat
