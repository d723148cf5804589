/*
 * Holds the usage text reg prints for /?: one raw-string page for the whole tool and one for each
 * of its five operations. HelpPage picks a page from the operation word, ignoring case.
 * IsHelpSwitch recognises the two spellings of the help switch. main checks for help before it
 * parses any other switch. It prints HelpPage("") for a bare help request and the operation's page
 * for "reg OP /?". If a named operation gets the tool page back, main treats that operation as
 * unknown and fails instead of printing.
 */
#include "platform/tools/reg/reg_help.h"

#include "platform/base/winpath.h"

namespace reg {

namespace {

// Each page starts right after R"( with a line break, so every page prints with a leading blank
// line. Each ends with one, so the page's last line is terminated without the caller adding "\n".
constexpr const char* kTool = R"(
REG Operation [Parameter List]

  Operation  [ QUERY   | ADD    | DELETE  | EXPORT  | IMPORT ]

Return Code:

  0 - Successful
  1 - Failed

For help on a specific operation type:

  REG Operation /?

Examples:

  REG QUERY /?
  REG ADD /?
  REG DELETE /?
  REG EXPORT /?
  REG IMPORT /?
)";

// The switch meanings described here must match how ParseOptions and Query read them. For example,
// /v without a name is only accepted together with /f.
constexpr const char* kQuery = R"(
REG QUERY KeyName [/v [ValueName] | /ve] [/s] [/f Data [/k] [/d] [/c] [/e]]

  KeyName  [\\Machine\]FullKey
           Machine - Name of remote machine, omitting defaults to the current machine.
                     Only HKLM is available on remote machines.
           FullKey - in the form of ROOTKEY\SubKey name
                ROOTKEY - [ HKLM | HKCU | HKCR | HKU ]
                SubKey  - The full name of a registry key under the selected ROOTKEY.

  /v       Queries for a specific registry key value.
           If omitted, all values for the key are queried.
           Argument to this switch can be optional only when specified along with /f switch.
           This specifies to search in valuenames only.

  /ve      Queries for the default value or empty value name (Default).

  /s       Queries all subkeys and values recursively (like dir /s).

  /f       Specifies the data or pattern to search for.
           Use double quotes if a string contains spaces. Default is "*".

  /k       Specifies to search in key names only.

  /d       Specifies the search in data only.

  /c       Specifies that the search is case sensitive.
           The default search is case insensitive.

  /e       Specifies to return only exact matches.
           By default all the matches are returned.

Examples:

  REG QUERY HKLM\Software\Kalvorn /v PathName
    Displays the value of the registry value PathName

  REG QUERY \\NB-SALES01\HKLM\Software\Kalvorn /s
    Displays all subkeys and values under the key Kalvorn on the remote machine NB-SALES01

  REG QUERY HKLM\SYSTEM /f Display /k /s
    Displays the keys under HKLM\SYSTEM whose names contain "Display"
)";

// REG_SZ is the default type named here, and "\0" is the default separator; BuildData and Options
// use the same defaults.
constexpr const char* kAdd = R"(
REG ADD KeyName [/v ValueName | /ve] [/t Type] [/s Separator] [/d Data] [/f]

  KeyName  [\\Machine\]FullKey
           Machine  Name of remote machine - omitting defaults to the current machine.
                    Only HKLM is available on remote machines.
           FullKey  ROOTKEY\SubKey
           ROOTKEY  [ HKLM | HKCU | HKCR | HKU ]
           SubKey   The full name of a registry key under the selected ROOTKEY.

  /v       The value name, under the selected Key, to add.

  /ve      adds an empty value name (Default) for the key.

  /t       RegKey data types
           [ REG_SZ    | REG_MULTI_SZ | REG_EXPAND_SZ |
             REG_DWORD | REG_QWORD    | REG_BINARY    | REG_NONE ]
           If omitted, REG_SZ is assumed.

  /s       Specify one character that you use as the separator in your data
           string for REG_MULTI_SZ. If omitted, use "\0" as the separator.

  /d       The data to assign to the registry ValueName being added.

  /f       Force overwriting the existing registry entry without prompt.

Examples:

  REG ADD HKLM\Software\MyCo
    Adds a key HKLM\Software\MyCo

  REG ADD HKLM\Software\MyCo /v Data /t REG_BINARY /d fe340ead
    Adds a value (name: Data, type: REG_BINARY, data: fe340ead)

  REG ADD HKLM\Software\MyCo /v MRU /t REG_MULTI_SZ /d fax\0mail
    Adds a value (name: MRU, type: REG_MULTI_SZ, data: fax\0mail\0\0)
)";

// The /ve and /va forms described here correspond to the defaultValue and allValues flags that
// Delete checks before it falls back to deleting the whole key.
constexpr const char* kDelete = R"(
REG DELETE KeyName [/v ValueName | /ve | /va] [/f]

  KeyName  [\\Machine\]FullKey
    Machine  Name of remote machine - omitting defaults to the current machine.
             Only HKLM is available on remote machines.
    FullKey  ROOTKEY\SubKey
    ROOTKEY  [ HKLM | HKCU | HKCR | HKU ]
    SubKey   The full name of a registry key under the selected ROOTKEY.

  ValueName  The value name, under the selected Key, to delete.
             When omitted, all subkeys and values under the Key are deleted.

  /ve        delete the value of empty value name (Default).

  /va        delete all values under this key.

  /f         Forces the deletion without prompt.

Examples:

  REG DELETE HKLM\Software\MyCo\MyApp\Timeout
    Deletes the registry key Timeout and its all subkeys and values

  REG DELETE \\NB-SALES01\HKLM\Software\MyCo /v MTU
    Deletes the registry value MTU under MyCo on NB-SALES01
)";

// /y is the only switch shown, and Export uses it alone to skip the overwrite question.
constexpr const char* kExport = R"(
REG EXPORT KeyName FileName [/y]

  Keyname    ROOTKEY[\SubKey] (local machine only).
    ROOTKEY  [ HKLM | HKCU | HKCR | HKU ]
    SubKey   The full name of a registry key under the selected ROOTKEY.

  FileName   The name of the disk file to export.

  /y       Force overwriting the existing file without prompt.

Examples:

  REG EXPORT HKLM\Software\MyCo\MyApp AppBkUp.reg
    Exports all subkeys and values of the key MyApp to the file AppBkUp.reg
)";

// Import takes exactly one positional argument, matching the single FileName shown.
constexpr const char* kImport = R"(
REG IMPORT FileName

  FileName  The name of the disk file to import (local machine only).

Examples:

  REG IMPORT AppBkUp.reg
    Imports registry entries from the file AppBkUp.reg
)";

}  // namespace

// Compared exactly. Neither spelling has a letter, so case cannot matter; "/help" or "/h" is not a
// help switch.
bool IsHelpSwitch(std::string_view arg) {
    return arg == "/?" || arg == "-?";
}

// The comparison ignores case, so "Query" and "QUERY" both get kQuery. An empty or unrecognised
// word falls through to kTool, which is how main tells that an operation given with /? is unknown.
const char* HelpPage(std::string_view operation) {
    using win::EqualsNoCase;
    if (EqualsNoCase(operation, "query")) return kQuery;
    if (EqualsNoCase(operation, "add")) return kAdd;
    if (EqualsNoCase(operation, "delete")) return kDelete;
    if (EqualsNoCase(operation, "export")) return kExport;
    if (EqualsNoCase(operation, "import")) return kImport;
    return kTool;
}

}  // namespace reg
