// reg: the command-line registry tool of a simulated machine, in the syntax of Windows' own.
//   reg query   KEY [/v NAME | /ve] [/s] [/f DATA [/k] [/v] [/d] [/c] [/e]]
//   reg add     KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]
//   reg delete  KEY [/v NAME | /ve | /va] [/f]
//   reg import  FILE
//   reg export  KEY FILE [/y]
// KEY is ROOT\path or \\MACHINE\ROOT\path (HKLM only). The machine is KAL_MACHINE; FILE is a
// Windows path on it (Z: is the host).
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/winpath.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"
#include "platform/tools/reg/reg_help.h"

namespace {

using namespace win;

// Printed by add, delete, import and export on success; query prints results instead and never
// prints this line.
constexpr const char* kDone = "The operation completed successfully.";

// Writes every error to stderr with the "ERROR: " prefix and returns exit status 1, so each
// failing path can simply write `return Fail(...)`.
int Fail(const std::string& message) {
    std::cerr << "ERROR: " << message << "\n";
    return 1;
}

// Filled by ParseTarget. Copies are forbidden because the destructor closes `root` only when it
// came from RegConnectRegistry; a local root is a predefined handle and is left open.
struct Target {
    HKEY root = nullptr;  // open handle of the root (remote or local)
    bool remote = false;
    std::string rootName;  // as written back in output
    // Trailing backslashes are trimmed, and an empty path means the root key itself.
    std::string path;      // below the root, ANSI
    // Built as "\\MACHINE\" (remote only), then the long root name, then "\path" when the path is
    // not empty.
    std::string display;   // the key as printed

    Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target() {
        if (remote) RegCloseKey(root);
    }
};

// Accepts the short or long spelling in any case and returns the long name. nullptr means the root
// is not one of the four, which ParseTarget reports as an invalid key name.
const char* LongRoot(const std::string& shortName) {
    if (EqualsNoCase(shortName, "HKLM") || EqualsNoCase(shortName, "HKEY_LOCAL_MACHINE"))
        return "HKEY_LOCAL_MACHINE";
    if (EqualsNoCase(shortName, "HKCU") || EqualsNoCase(shortName, "HKEY_CURRENT_USER"))
        return "HKEY_CURRENT_USER";
    if (EqualsNoCase(shortName, "HKCR") || EqualsNoCase(shortName, "HKEY_CLASSES_ROOT"))
        return "HKEY_CLASSES_ROOT";
    if (EqualsNoCase(shortName, "HKU") || EqualsNoCase(shortName, "HKEY_USERS"))
        return "HKEY_USERS";
    return nullptr;
}

// Returns an error text, or "" when the key name was understood.
std::string ParseTarget(const std::string& keyArg, Target& t) {
    std::string key = Utf8ToAnsi(keyArg);
    std::string machine;
    if (key.starts_with("\\\\")) {
        std::size_t slash = key.find('\\', 2);
        if (slash == std::string::npos) return "Invalid key name.";
        machine = key.substr(2, slash - 2);
        key = key.substr(slash + 1);
    }
    // Example: for "\\PC\hklm\Software\A\" the key left is "hklm\Software\A\", so head is "hklm"
    // and path is "Software\A" after trimming; for "HKCU" alone head is the whole text and path is
    // "".
    std::string head = key.substr(0, key.find('\\'));
    t.path = head.size() < key.size() ? key.substr(head.size() + 1) : "";
    while (!t.path.empty() && t.path.back() == '\\') t.path.pop_back();
    const char* longName = LongRoot(head);
    if (!longName) return "Invalid key name.";
    t.rootName = longName;
    // HKEY_CLASSES_ROOT is the fallback only because LongRoot has already refused every other
    // name.
    HKEY predefined = t.rootName == "HKEY_LOCAL_MACHINE"  ? HKEY_LOCAL_MACHINE
                      : t.rootName == "HKEY_CURRENT_USER" ? HKEY_CURRENT_USER
                      : t.rootName == "HKEY_USERS"        ? HKEY_USERS
                                                          : HKEY_CLASSES_ROOT;
    // A remote key accepts HKLM and HKU only. Any connection error other than access denied is
    // reported as a missing network path. `remote` is set only after a successful connect, so the
    // destructor closes only a real connection.
    if (!machine.empty()) {
        if (predefined != HKEY_LOCAL_MACHINE && predefined != HKEY_USERS)
            return "Invalid key name.";
        LONG rc = RegConnectRegistry(machine.c_str(), predefined, &t.root);
        if (rc == ERROR_ACCESS_DENIED) return "Access is denied.";
        if (rc != ERROR_SUCCESS) return "The network path was not found.";
        t.remote = true;
        t.display = "\\\\" + machine + "\\";
    } else {
        // HKU is refused locally even though it is accepted remotely.
        if (predefined == HKEY_USERS) return "Invalid key name.";
        t.root = predefined;
    }
    t.display += t.rootName;
    if (!t.path.empty()) t.display += "\\" + t.path;
    return "";
}

// Gives the type words used in query output; a type not listed prints as REG_UNKNOWN.
std::string TypeName(DWORD type) {
    switch (type) {
        case REG_SZ:
            return "REG_SZ";
        case REG_EXPAND_SZ:
            return "REG_EXPAND_SZ";
        case REG_BINARY:
            return "REG_BINARY";
        case REG_DWORD:
            return "REG_DWORD";
        case REG_QWORD:
            return "REG_QWORD";
        case REG_MULTI_SZ:
            return "REG_MULTI_SZ";
        case REG_NONE:
            return "REG_NONE";
        default:
            return "REG_UNKNOWN";
    }
}

// Gives the text query prints for a value's data. The /f search with /d also matches against this
// text, so a DWORD is searched as "0x..." and binary as hex digits.
std::string FormatData(DWORD type, const std::vector<BYTE>& data) {
    std::string out;
    char buf[16];
    if (type == REG_DWORD && data.size() == 4) {
        // Bytes are little-endian: {0x78,0x56,0x34,0x12} gives 0x12345678, printed in lowercase
        // hex without padding.
        DWORD v = data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
        std::snprintf(buf, sizeof buf, "0x%x", v);
        return buf;
    }
    if (type == REG_QWORD && data.size() == 8) {
        unsigned long long v = 0;
        // Starting at byte 7 and shifting left leaves byte 0 lowest, so 01 00 00 00 00 00 00 00
        // prints as 0x1.
        for (int i = 7; i >= 0; --i) v = v << 8 | data[static_cast<std::size_t>(i)];
        char wide[24];
        std::snprintf(wide, sizeof wide, "0x%llx", v);
        return wide;
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Text stops at the first NUL, so the terminator and anything after it are not printed;
        // data with no NUL prints whole.
        std::string s(data.begin(), data.end());
        return AnsiToUtf8(s.substr(0, s.find('\0')));
    }
    if (type == REG_MULTI_SZ) {
        std::string s(data.begin(), data.end());
        while (!s.empty() && s.back() == '\0') s.pop_back();
        for (char c : s) out += c == '\0' ? std::string("\\0") : std::string(1, c);
        return AnsiToUtf8(out);
    }
    // Binary, REG_NONE, unknown types, and a DWORD or QWORD of the wrong size all print as
    // uppercase hex pairs, e.g. {0xFE,0x34} gives FE34; no data prints nothing.
    for (BYTE b : data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

// One line per value, with fields separated by four spaces; an empty name is shown as (Default).
void PrintValue(const std::string& name, DWORD type, const std::vector<BYTE>& data) {
    std::cout << "    " << (name.empty() ? "(Default)" : AnsiToUtf8(name)) << "    "
              << TypeName(type) << "    " << FormatData(type, data) << "\n";
}

// Two calls: the first passes no data buffer to learn the size, and the second reads into a vector
// of that size. It returns false once `index` runs past the last value, which ends the callers'
// loops.
bool ReadValueAt(HKEY key, DWORD index, std::string& name, DWORD& type, std::vector<BYTE>& data) {
    char nameBuf[16384];
    DWORD nameSize = sizeof nameBuf;
    DWORD size = 0;
    if (RegEnumValue(key, index, nameBuf, &nameSize, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return false;
    data.assign(size, 0);
    // The first call overwrote nameSize with the name's length, so the full capacity must be
    // restored before asking again.
    nameSize = sizeof nameBuf;
    if (RegEnumValue(key, index, nameBuf, &nameSize, nullptr, &type, data.data(), &size) !=
        ERROR_SUCCESS)
        return false;
    // Trims the vector to the size the second call reports.
    data.resize(size);
    name.assign(nameBuf, nameSize);
    return true;
}

// Reads every subkey name by index until enumeration fails. The whole list is taken before the
// caller recurses, so DeleteTree removes children from a fixed list rather than from indices that
// shift as keys go.
std::vector<std::string> Subkeys(HKEY key) {
    std::vector<std::string> out;
    char buf[1024];
    for (DWORD i = 0; RegEnumKey(key, i, buf, sizeof buf) == ERROR_SUCCESS; ++i)
        out.emplace_back(buf);
    return out;
}

// What /f looks for and where; with none of /k, /v, /d it looks in all three.
struct Search {
    // Set by /f; without it, the other fields only cause a syntax error in Query.
    bool active = false;
    std::string pattern = "*";
    bool keys = false, names = false, data = false, caseSensitive = false, exact = false;

    // Without /e, the pattern "*" matches everything; otherwise the match is a substring test,
    // e.g. "disp" matches "Display". /e requires the whole text to be equal, and /c stops both
    // sides being lowered first.
    bool Matches(const std::string& text) const {
        if (!exact && pattern == "*") return true;
        std::string a = caseSensitive ? text : AnsiLower(text);
        std::string b = caseSensitive ? pattern : AnsiLower(pattern);
        return exact ? a == b : a.find(b) != std::string::npos;
    }
    // With none of /k, /v or /d all three are true; naming any of them limits the search to just
    // those, e.g. /k alone leaves only InKeys true.
    bool InKeys() const { return keys || !(names || data); }
    bool InNames() const { return names || !(keys || data); }
    bool InData() const { return data || !(keys || names); }
};

// Without /f every key visited is printed whole; with it only what matches, each match counted.
void QueryTree(HKEY key, const std::string& display, bool recurse, const Search& search,
               int& matches) {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
    // Ensures the key's header line is printed once and only before its first printed value, so a
    // search prints no header for a key where no value matched.
    bool headed = false;
    for (DWORD i = 0; ReadValueAt(key, i, name, type, data); ++i) {
        // During a search, a value is kept if its name or its formatted data matches, each only in
        // the places the switches allow.
        if (search.active && !((search.InNames() && search.Matches(AnsiToUtf8(name))) ||
                               (search.InData() && search.Matches(FormatData(type, data)))))
            continue;
        if (!headed) std::cout << "\n" << AnsiToUtf8(display) << "\n";
        headed = true;
        PrintValue(name, type, data);
        if (search.active) ++matches;
    }
    // Without a search, every visited key is headed even when it holds no values.
    if (!search.active && !headed) std::cout << "\n" << AnsiToUtf8(display) << "\n";
    bool listed = false;
    for (const auto& sub : Subkeys(key)) {
        std::string path = display + "\\" + sub;
        // A matching subkey name is printed as its full path and counted. Without a search in
        // recursive mode nothing is printed here, because the child call prints its own header.
        if (search.active && search.InKeys() && search.Matches(AnsiToUtf8(sub))) {
            std::cout << "\n" << AnsiToUtf8(path) << "\n";
            ++matches;
        } else if (!search.active && !recurse) {
            if (!listed) std::cout << "\n";
            listed = true;
            std::cout << AnsiToUtf8(path) << "\n";
        }
        if (!recurse) continue;
        HKEY child;
        // A subkey that cannot be opened for reading is skipped without an error, and the walk
        // continues with its siblings.
        if (RegOpenKeyEx(key, sub.c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS) {
            QueryTree(child, path, true, search, matches);
            RegCloseKey(child);
        }
    }
}

// ParseOptions fills these from every switch regardless of operation; each operation then rejects
// the combinations it does not accept.
struct Options {
    std::vector<std::string> positional;
    std::string valueName;
    bool hasValue = false, defaultValue = false, allValues = false, recurse = false, force = false,
         yes = false;
    // The default separator is the two characters backslash and zero, i.e. the text "\0" as a user
    // types it, not a NUL byte.
    std::string type = "REG_SZ", data, separator = "\\0";
    bool hasData = false, hasSeparator = false;
    Search search;
};

std::string ParseOptions(int argc, char** argv, Options& o) {
    // Starts at 2 because argv[1] is the operation word, which main reads itself.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        // A switch is / or - followed by one or two letters; longer words and lone characters are
        // taken as positional arguments.
        if (a.size() > 1 && (a[0] == '/' || a[0] == '-') && a.size() <= 3) {
            std::string flag = AnsiLower(a.substr(1));
            bool query = EqualsNoCase(argv[1], "query");
            // With /f, a /v without a name means: look in value names.
            bool bareV = i + 1 >= argc || (std::string_view(argv[i + 1]).starts_with("/") &&
                                           std::string_view(argv[i + 1]).size() <= 3);
            // Example: in "query HKLM /f x /v /s" the /v is followed by "/s", so it marks a
            // value-name search instead of taking "/s" as a name.
            if (flag == "v" && query && bareV) {
                o.search.names = true;
            } else if (flag == "v") {
                if (!next(o.valueName)) return "Invalid syntax.";
                o.hasValue = true;
            } else if (flag == "ve") {
                o.defaultValue = true;
            } else if (flag == "va") {
                o.allValues = true;
            } else if (flag == "s") {
                if (EqualsNoCase(argv[1], "add")) {
                    if (!next(o.separator)) return "Invalid syntax.";
                    o.hasSeparator = true;
                } else {
                    o.recurse = true;
                }
            } else if (flag == "t") {
                if (!next(o.type)) return "Invalid syntax.";
                // Uppercased so "reg_dword" matches the names BuildData compares against.
                o.type = AnsiUpper(o.type);
            } else if (query && flag == "f") {
                if (!next(o.search.pattern)) return "Invalid syntax.";
                o.search.active = true;
            } else if (query && flag == "k") {
                o.search.keys = true;
            } else if (query && flag == "d") {
                o.search.data = true;
            } else if (query && flag == "c") {
                o.search.caseSensitive = true;
            } else if (query && flag == "e") {
                o.search.exact = true;
            } else if (flag == "d") {
                if (!next(o.data)) return "Invalid syntax.";
                o.hasData = true;
            } else if (flag == "f") {
                o.force = true;
            } else if (flag == "y") {
                o.yes = true;
            } else {
                // Any other switch, including /k, /c or /e outside query, is a syntax error.
                return "Invalid syntax.";
            }
        } else {
            o.positional.push_back(a);
        }
    }
    return "";
}

// Asks before a change. On "no" the cancel is reported with `status` 0; with no one to answer
// (no terminal) nothing was done that was asked, so `status` is 1.
bool Confirm(const std::string& question, int& status) {
    // Flushed so the question appears before the program blocks reading stdin.
    std::cout << question << " " << std::flush;
    std::string answer;
    bool answered = static_cast<bool>(std::getline(std::cin, answer));
    // Only the first character counts, so "yes" and "Y" confirm, while "n", an empty line or
    // anything else cancels.
    if (answered && !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y')) return true;
    std::cout << "The operation was cancelled by the user.\n";
    status = answered ? 0 : 1;
    return false;
}

int Query(const Options& o) {
    const Search& search = o.search;
    // /k, /d, /c, /e and a bare /v only qualify a search.
    if (o.positional.size() != 1) return Fail("Invalid syntax.");
    // /k, /d, /c, /e and a bare /v only qualify a search.
    if (!search.active &&
        (search.keys || search.names || search.data || search.caseSensitive || search.exact))
        return Fail("Invalid syntax.");
    // A search cannot be combined with /v NAME or /ve.
    if (search.active && (o.hasValue || o.defaultValue)) return Fail("Invalid syntax.");
    Target t;
    if (auto e = ParseTarget(o.positional[0], t); !e.empty()) return Fail(e);
    HKEY key;
    // Access denied gets its own message; any other failure to open is reported as a missing key.
    if (LONG opened = RegOpenKeyEx(t.root, t.path.c_str(), 0, KEY_READ, &key);
        opened != ERROR_SUCCESS)
        return Fail(opened == ERROR_ACCESS_DENIED
                        ? "Access is denied."
                        : "The system was unable to find the specified registry key or value.");
    int rc = 0;
    if (o.hasValue || o.defaultValue) {
        // Printed with the name as stored, whatever case the user typed.
        std::string wanted = o.hasValue ? Utf8ToAnsi(o.valueName) : "";
        std::string name;
        DWORD type = 0;
        std::vector<BYTE> data;
        bool found = false;
        // The loop tests `found` before reading again, so name, type and data remain those of the
        // match. Names are compared ignoring case, and /ve looks for the empty name.
        for (DWORD i = 0; !found && ReadValueAt(key, i, name, type, data); ++i)
            found = EqualsNoCase(name, wanted);
        if (!found && o.defaultValue) {
            // Every key has a default value, set or not.
            std::cout << "\n"
                      << AnsiToUtf8(t.display)
                      << "\n    (Default)    REG_SZ    (value not set)\n\n";
        } else if (!found) {
            rc = Fail("The system was unable to find the specified registry key or value.");
        } else {
            std::cout << "\n" << AnsiToUtf8(t.display) << "\n";
            PrintValue(name, type, data);
            std::cout << "\n";
        }
    } else {
        int matches = 0;
        // matches is shared across the recursive calls, so the total covers the whole tree.
        QueryTree(key, t.display, o.recurse, search, matches);
        if (search.active) std::cout << "\nEnd of search: " << matches << " match(es) found.\n";
    }
    RegCloseKey(key);
    return rc;
}

// Turns /t and /d into the bytes to store, or fills `error`. A missing /d means empty data: an
// empty string, 0 for numbers, or no bytes for binary.
bool BuildData(const Options& o, DWORD& type, std::vector<BYTE>& data, std::string& error) {
    std::string d = Utf8ToAnsi(o.data);
    if (o.type == "REG_SZ" || o.type == "REG_EXPAND_SZ") {
        type = o.type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        data.assign(d.begin(), d.end());
        // String types are stored with their terminating NUL, which FormatData's cut at the first
        // NUL depends on.
        data.push_back(0);
    } else if (o.type == "REG_MULTI_SZ") {
        type = REG_MULTI_SZ;
        std::string sep = o.hasSeparator ? Utf8ToAnsi(o.separator) : "\\0";
        if (sep.empty()) {
            error = "Invalid syntax.";  // an empty separator would never advance
            return false;
        }
        std::size_t pos = 0;
        // Example: "fax\0mail" with the default separator gives "fax", NUL, "mail", NUL; the NUL
        // added after the loop ends the list.
        while (!d.empty()) {
            std::size_t at = d.find(sep, pos);
            std::string item =
                d.substr(pos, at == std::string::npos ? std::string::npos : at - pos);
            data.insert(data.end(), item.begin(), item.end());
            data.push_back(0);
            if (at == std::string::npos) break;
            pos = at + sep.size();
        }
        // Empty data skips the loop and stores a single NUL.
        data.push_back(0);
    } else if (o.type == "REG_DWORD") {
        type = REG_DWORD;
        char* end = nullptr;
        // Base 0 lets "16", "0x10" and "020" all give 16; an empty /d is read as 0.
        unsigned long long v = std::strtoull(d.empty() ? "0" : d.c_str(), &end, 0);
        // A leading '-' is refused explicitly, because strtoull would otherwise wrap it to a large
        // value.
        if (*end || v > 0xFFFFFFFFull || (!d.empty() && d[0] == '-')) {
            error = "Invalid syntax. Specify valid numeric value for '/d'.";
            return false;
        }
        // Stored little-endian, the order FormatData reads back.
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<BYTE>(v >> (8 * i)));
    } else if (o.type == "REG_QWORD") {
        type = REG_QWORD;
        char* end = nullptr;
        // errno is cleared so that ERANGE can only come from this call.
        errno = 0;
        unsigned long long v = std::strtoull(d.empty() ? "0" : d.c_str(), &end, 0);
        if (*end || errno == ERANGE || (!d.empty() && d[0] == '-')) {
            error = "Invalid syntax. Specify valid numeric value for '/d'.";
            return false;
        }
        for (int i = 0; i < 8; ++i) data.push_back(static_cast<BYTE>(v >> (8 * i)));
    } else if (o.type == "REG_BINARY" || o.type == "REG_NONE") {
        type = o.type == "REG_BINARY" ? REG_BINARY : REG_NONE;
        // Needs an even count of hex digits: "fe34" stores 0xFE, 0x34, while "f" or "zz" is
        // refused.
        if (d.size() % 2 || d.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            error = "Invalid syntax. Specify valid hexadecimal value for '/d'.";
            return false;
        }
        for (std::size_t i = 0; i < d.size(); i += 2)
            data.push_back(static_cast<BYTE>(std::stoi(d.substr(i, 2), nullptr, 16)));
    } else {
        error = "Invalid syntax.";
        return false;
    }
    return true;
}

int Add(const Options& o) {
    // /v NAME and /ve cannot be combined.
    if (o.positional.size() != 1 || (o.hasValue && o.defaultValue)) return Fail("Invalid syntax.");
    Target t;
    if (auto e = ParseTarget(o.positional[0], t); !e.empty()) return Fail(e);
    DWORD type = 0;
    std::vector<BYTE> data;
    std::string error;
    // With none of /v, /ve and /d, add only creates the key.
    bool setValue = o.hasValue || o.defaultValue || o.hasData;
    // Data is built before the key is created, so a bad /t or /d leaves the registry untouched.
    if (setValue && !BuildData(o, type, data, error)) return Fail(error);
    HKEY key;
    // Opens the key if it exists, otherwise creates it along with its path.
    LONG rc = RegCreateKeyEx(t.root, t.path.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_QUERY_VALUE,
                             nullptr, &key, nullptr);
    if (rc == ERROR_ACCESS_DENIED) return Fail("Access is denied.");
    if (rc != ERROR_SUCCESS)
        return Fail("The system was unable to find the specified registry key or value.");
    if (setValue) {
        std::string name = o.hasValue ? Utf8ToAnsi(o.valueName) : "";
        DWORD size = 0;
        // The existence test asks only for the size, with no data buffer.
        bool exists =
            RegQueryValueEx(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
        int status = 0;
        if (exists && !o.force &&
            !Confirm("Value " + (name.empty() ? std::string("(Default)") : o.valueName) +
                         " exists, overwrite(Yes/No)?",
                     status)) {
            RegCloseKey(key);
            return status;
        }
        rc =
            RegSetValueEx(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
        RegCloseKey(key);
        if (rc == ERROR_ACCESS_DENIED) return Fail("Access is denied.");
        if (rc != ERROR_SUCCESS) return Fail("The registry could not be written.");
    } else {
        RegCloseKey(key);
    }
    std::cout << kDone << "\n";
    return 0;
}

// Removes a key depth-first, deleting every child before the key itself so that it is empty when
// RegDeleteKey runs. The first failure stops the walk, leaving the keys deleted so far gone.
LONG DeleteTree(HKEY parent, const std::string& name) {
    HKEY key;
    LONG rc = RegOpenKeyEx(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) return rc;
    for (const auto& sub : Subkeys(key)) {
        if ((rc = DeleteTree(key, sub)) != ERROR_SUCCESS) {
            RegCloseKey(key);
            return rc;
        }
    }
    RegCloseKey(key);
    return RegDeleteKey(parent, name.c_str());
}

int Delete(const Options& o) {
    if (o.positional.size() != 1) return Fail("Invalid syntax.");
    Target t;
    if (auto e = ParseTarget(o.positional[0], t); !e.empty()) return Fail(e);
    if (o.hasValue || o.defaultValue || o.allValues) {
        HKEY key;
        LONG rc = RegOpenKeyEx(t.root, t.path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
        if (rc == ERROR_ACCESS_DENIED) return Fail("Access is denied.");
        if (rc != ERROR_SUCCESS)
            return Fail("The system was unable to find the specified registry key or value.");
        std::string name = o.hasValue ? Utf8ToAnsi(o.valueName) : "";
        // The question names the key as typed for /va, or the value as typed, or (Default).
        std::string what = o.allValues ? "all values under the registry key " + o.positional[0]
                                       : "the registry value " +
                                             (o.hasValue ? o.valueName : std::string("(Default)"));
        int status = 0;
        if (!o.force && !Confirm("Delete " + what + " (Yes/No)?", status)) {
            RegCloseKey(key);
            return status;
        }
        if (o.allValues) {
            std::string n;
            DWORD type;
            std::vector<BYTE> data;
            // Always reads index 0 because each deletion moves the remaining values down; it stops
            // when none are left or a delete fails.
            while (rc == ERROR_SUCCESS && ReadValueAt(key, 0, n, type, data))
                rc = RegDeleteValue(key, n.c_str());
        } else {
            rc = RegDeleteValue(key, name.c_str());
        }
        RegCloseKey(key);
        if (rc == ERROR_ACCESS_DENIED) return Fail("Access is denied.");
        if (rc != ERROR_SUCCESS)
            return Fail("The system was unable to find the specified registry key or value.");
    } else {
        // Refuses to delete a root key itself.
        if (t.path.empty()) return Fail("Invalid key name.");
        int status = 0;
        if (!o.force &&
            !Confirm("Permanently delete the registry key " + o.positional[0] + " (Yes/No)?",
                     status))
            return status;
        // "Software\A\B" gives parent "Software\A" and leaf "B"; "Software" gives the root itself
        // as parent and leaf "Software".
        std::size_t cut = t.path.find_last_of('\\');
        std::string parentPath = cut == std::string::npos ? "" : t.path.substr(0, cut);
        std::string leaf = cut == std::string::npos ? t.path : t.path.substr(cut + 1);
        HKEY parent;
        LONG rc = RegOpenKeyEx(t.root, parentPath.c_str(), 0, KEY_ALL_ACCESS, &parent);
        if (rc == ERROR_SUCCESS) {
            rc = DeleteTree(parent, leaf);
            RegCloseKey(parent);
        }
        if (rc == ERROR_ACCESS_DENIED) return Fail("Access is denied.");
        if (rc != ERROR_SUCCESS)
            return Fail("The system was unable to find the specified registry key or value.");
    }
    std::cout << kDone << "\n";
    return 0;
}

// A file argument is a Windows path of this machine, as every program takes it: C: is the
// machine's drive, Z: the host.
std::optional<std::filesystem::path> HostFile(const plat::Machine& m, const std::string& arg) {
    // Relative names are resolved against the current directory. If that cannot be read, or does
    // not fit the buffer, "C:\" is used instead.
    char cwd[520] = {};
    DWORD n = GetCurrentDirectory(sizeof cwd, cwd);
    return m.HostPath(Utf8ToAnsi(arg), n > 0 && n < sizeof cwd ? cwd : "C:\\");
}

int Import(const Options& o) {
    if (o.positional.size() != 1) return Fail("Invalid syntax.");
    plat::MachinePtr m = plat::LocalMachine();
    if (!m) return Fail("This machine's folder cannot be found (KAL_MACHINE).");
    auto file = HostFile(*m, o.positional[0]);
    std::ifstream in;
    // A name that HostPath cannot place, or that is a directory, leaves `in` unopened and gives
    // the open error.
    if (file && !std::filesystem::is_directory(*file)) in.open(*file, std::ios::binary);
    if (!in) return Fail("Error opening the file. There may be a disk or file system error.");
    std::stringstream ss;
    // The whole file is read as raw bytes and parsed in one call; the name as typed is passed
    // along with it.
    ss << in.rdbuf();
    try {
        plat::registry::ImportText(*m, ss.str(), o.positional[0]);
    } catch (const plat::LoadError& e) {
        return Fail(e.what());
    }
    std::cout << kDone << "\n";
    return 0;
}

int Export(const Options& o) {
    if (o.positional.size() != 2) return Fail("Invalid syntax.");
    plat::MachinePtr m = plat::LocalMachine();
    if (!m) return Fail("This machine's folder cannot be found (KAL_MACHINE).");
    // Export works on the local machine only.
    if (o.positional[0].starts_with("\\\\")) return Fail("Invalid key name.");
    std::string text;
    // The key is read before the file is looked at, so a missing key fails before any overwrite
    // question.
    if (!plat::registry::ExportText(*m, Utf8ToAnsi(o.positional[0]), text))
        return Fail("The system was unable to find the specified registry key or value.");
    auto file = HostFile(*m, o.positional[1]);
    std::error_code ec;
    int status = 0;
    if (file && std::filesystem::exists(*file, ec) && !o.yes &&
        !Confirm("File " + o.positional[1] + " already exists. Overwrite (Yes/No)?", status))
        return status;
    // As Windows' reg writes it: UTF-16LE with a byte-order mark, lines ended by CR LF.
    std::u16string wide = u"\uFEFF";
    // Each LF gains a CR before it, so "a\nb" becomes "a\r\nb".
    for (char16_t c : Utf8ToWide(text)) {
        if (c == u'\n') wide += u'\r';
        wide += c;
    }
    std::string bytes;
    // Each unit is written low byte first, so 'A' gives 41 00 and the byte-order mark gives FF FE.
    for (char16_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    try {
        // Through the machine's file system, so that a place it refuses is refused here too.
        scripting::FileSystemObject files;
        auto out = files.CreateTextFile(Utf8ToAnsi(o.positional[1]), true);
        out->Write(bytes);
        out->Close();
    } catch (const vb::Error&) {
        return Fail("Unable to write to the file. There may be a disk or file system error.");
    }
    std::cout << kDone << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // No operation word at all.
    if (argc < 2) return Fail("Invalid syntax.\nType \"REG /?\" for usage.");
    std::string op = AnsiLower(argv[1]);
    // The operation is lowercased once here, so later comparisons against "query" and the others
    // ignore case.
    if (reg::IsHelpSwitch(op)) {
        std::cout << reg::HelpPage("");
        return 0;
    }
    // Only the exact form "reg OP /?" shows an operation page; /? among other arguments is an
    // unknown switch.
    if (argc == 3 && reg::IsHelpSwitch(argv[2])) {
        // HelpPage falls back to the tool page for an unknown word, so getting that page back
        // means the operation is not known.
        if (std::string_view(reg::HelpPage(op)) == reg::HelpPage(""))
            return Fail("Invalid syntax.\nType \"REG /?\" for usage.");
        std::cout << reg::HelpPage(op);
        return 0;
    }
    Options o;
    // Options are parsed before the machine is started, so a syntax error is reported without
    // starting it.
    if (auto e = ParseOptions(argc, argv, o); !e.empty()) return Fail(e);
    // Exits with 1 if the tool cannot be started on the local machine.
    if (!plat::StartOnLocalMachine("reg")) return 1;
    if (op == "query") return Query(o);
    if (op == "add") return Add(o);
    if (op == "delete") return Delete(o);
    if (op == "import") return Import(o);
    if (op == "export") return Export(o);
    return Fail("Invalid syntax.\nType \"REG /?\" for usage.");
}
